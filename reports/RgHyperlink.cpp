/*
 * Follows a link text, either into a handler the application registered or out to the desktop.
 * PerformHyperlink picks the route by prefix; sources are tried by name, and a target to be opened
 * must first get a URL from OpenableUrl. The source list and the replaceable opener are shared by
 * the whole process, so a registration or a test's opener stays in force until it is undone.
 */
#include "reports/RgHyperlink.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <optional>
#include <vector>

namespace vandrel::reports {

namespace {

// Built on the first call, so sources may register even while other static objects are still being
// constructed.
std::vector<TRgHyperlinkSourceRecord>& Sources() {
  static std::vector<TRgHyperlinkSourceRecord> sources;
  return sources;
}

THyperlinkOpener& Opener() {
  static THyperlinkOpener opener;
  return opener;
}

// The earliest registered match wins, not the longest: with "Rep" ahead of "Report", the text
// "Report5" goes to "Rep" with the parameters "ort5".
bool OfferToSources(TRgReportPrinter* sender, const QString& text) {
  for (const auto& source : Sources()) {
    if (!text.startsWith(source.Name, Qt::CaseSensitive)) continue;
    // A copy: the handler may change the list.
    const TRgHyperlinkSourceMethod handler = source.Handler;
    const QString parameters = text.mid(source.Name.size());
    if (handler) handler(sender, parameters);
    // Leave the loop at once, since a handler that changed the list may have invalidated its
    // iterators. An empty handler counts as taking the link too.
    return true;
  }
  return false;
}

// Files the desktop would run rather than show.
bool IsProgram(const QFileInfo& file) {
  static const QStringList launchers{"desktop", "sh",  "bash", "exe", "com", "bat", "cmd",
                                     "msi",     "run", "bin",  "jar", "py",  "pl",  "appimage"};
  // Folders often carry the execute permission as well, hence isFile. A file that does not exist
  // is judged by its suffix alone.
  if (file.isFile() && file.isExecutable()) return true;
  return launchers.contains(file.suffix(), Qt::CaseInsensitive);
}

// What the desktop may open for a link's target: a web or mail address, or a
// document; nothing for a program or any other kind of address.
std::optional<QUrl> OpenableUrl(const QString& target) {
  const QString trimmed = target.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  const QUrl url(trimmed, QUrl::StrictMode);
  // A one-letter scheme is a drive letter, not an address.
  if (url.isValid() && url.scheme().size() > 1) {
    const QString scheme = url.scheme().toLower();
    if (scheme == "http" || scheme == "https" || scheme == "mailto") return url;
    if (scheme != "file") return std::nullopt;
    return IsProgram(QFileInfo(url.toLocalFile())) ? std::nullopt : std::optional<QUrl>(url);
  }
  // Plain paths and drive letters arrive here: "C:/a.pdf" has the one-letter scheme "c".
  const QFileInfo file(trimmed);
  if (IsProgram(file)) return std::nullopt;
  return QUrl::fromLocalFile(file.absoluteFilePath());
}

THyperlinkResult Open(const QString& target) {
  const std::optional<QUrl> url = OpenableUrl(target);
  if (!url) return THyperlinkResult::Refused;
  if (Opener())
    Opener()(*url);
  else
    QDesktopServices::openUrl(*url);
  return THyperlinkResult::Opened;
}

}  // namespace

void RegisterHyperlinkSource(const QString& name, TRgHyperlinkSourceMethod handler) {
  // A second source of the same name waits behind the first and gets links only once that one is
  // unregistered.
  Sources().push_back({name, std::move(handler)});
}

void UnregisterHyperlinkSource(const QString& name) {
  auto& sources = Sources();
  for (auto it = sources.begin(); it != sources.end(); ++it) {
    if (it->Name == name) {
      sources.erase(it);
      return;
    }
  }
}

THyperlinkResult PerformHyperlink(TRgReportPrinter* sender, const QString& link) {
  const QString prefix = link.left(4).toUpper();
  if (prefix == QStringLiteral("EXT:")) return Open(link.mid(4));
  // An internal link that no source takes ends as Unknown and is not tried as a document.
  if (prefix == QStringLiteral("INT:"))
    return OfferToSources(sender, link.mid(4)) ? THyperlinkResult::Handled : THyperlinkResult::Unknown;
  if (OfferToSources(sender, link)) return THyperlinkResult::Handled;
  return Open(link);
}

void SetHyperlinkOpener(THyperlinkOpener opener) { Opener() = std::move(opener); }

}  // namespace vandrel::reports
