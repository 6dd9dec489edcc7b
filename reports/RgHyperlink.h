#pragma once

// THyperlink (an area of a page with a link text), the registered link
// sources of the application, and PerformHyperlink, which follows a link.

#include <QString>
#include <QUrl>
#include <functional>

#include "platform/canvas/Canvas.h"

namespace vandrel::reports {

class TRgReportPrinter;

class THyperlink {
 public:
  THyperlink(const Rect& area, const QString& link) : Area(area), Link(link) {}
  Rect Area;
  QString Link;
};

// A handler of links "INT:<name><parameters>": Sender and the parameters.
using TRgHyperlinkSourceMethod = std::function<void(TRgReportPrinter* sender, const QString& parameters)>;

struct TRgHyperlinkSourceRecord {
  QString Name;
  TRgHyperlinkSourceMethod Handler;
};

void RegisterHyperlinkSource(const QString& name, TRgHyperlinkSourceMethod handler);
// Removes the first source of exactly that name.
void UnregisterHyperlinkSource(const QString& name);

// What PerformHyperlink did with a link.
enum class THyperlinkResult {
  Handled,  // a registered source took it
  Opened,   // handed to the desktop to open
  Refused,  // names a program or a kind of address that is never opened
  Unknown,  // no source took it
};

// Follows a link: "EXT:" (any case) opens the rest, "INT:" offers the rest to
// the registered sources (the first whose name starts it, compared exactly),
// anything else is offered to the sources and else opened. Opening hands the
// desktop documents and web or mail addresses only, never a program.
THyperlinkResult PerformHyperlink(TRgReportPrinter* sender, const QString& link);

// Test seam: receives what the desktop would open, in its place. An empty
// function restores the desktop.
using THyperlinkOpener = std::function<void(const QUrl& url)>;
void SetHyperlinkOpener(THyperlinkOpener opener);

}  // namespace vandrel::reports
