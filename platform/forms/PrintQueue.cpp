#include "platform/forms/PrintQueue.h"

#include <cups/cups.h>

#include <memory>

namespace vandrel::printqueue {

namespace {

struct DestFree {
  void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};

QString Named(const QString& queue, const QString& reason) {
  return QStringLiteral("The printer \"%1\" cannot print: %2").arg(queue, reason);
}

QString LastCupsError() {
  const ipp_status_t status = cupsLastError();
  if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL)
    return QStringLiteral("the print service does not answer (%1)").arg(QString::fromUtf8(cupsLastErrorString()));
  if (status == IPP_STATUS_ERROR_NOT_FOUND) return QStringLiteral("it is not installed");
  return QString::fromUtf8(cupsLastErrorString());
}

}  // namespace

QString QueueProblem(const QString& queue) {
  if (queue.isEmpty()) return QStringLiteral("No printer is chosen to print on");
  const QByteArray name = queue.toLocal8Bit();
  const std::unique_ptr<cups_dest_t, DestFree> dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr));
  if (!dest) {
    // A name the server does not know, or no server at all.
    const ipp_status_t status = cupsLastError();
    if (status != IPP_STATUS_OK && status != IPP_STATUS_ERROR_NOT_FOUND) return Named(queue, LastCupsError());
    // The lookup gives no reason when the server is not there at all.
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
    if (!http) return Named(queue, QStringLiteral("the print service does not answer"));
    httpClose(http);
    return Named(queue, QStringLiteral("it is not installed"));
  }
  const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
  if (state && QByteArray(state).toInt() == IPP_PSTATE_STOPPED) {
    const char* message = cupsGetOption("printer-state-message", dest->num_options, dest->options);
    QString reason = QStringLiteral("it is stopped");
    if (message && *message) reason += QStringLiteral(" (%1)").arg(QString::fromUtf8(message));
    return Named(queue, reason);
  }
  const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
  if (accepting && qstrcmp(accepting, "false") == 0) return Named(queue, QStringLiteral("it refuses new jobs"));
  return {};
}

Submitted SubmitPdf(const QString& queue, const QString& file, const QString& title, const JobOptions& options) {
  Submitted result;
  if (const QString problem = QueueProblem(queue); !problem.isEmpty()) {
    result.error = problem;
    return result;
  }
  cups_option_t* cupsOptions = nullptr;
  int count = 0;
  for (const auto& [key, value] : options)
    count = cupsAddOption(key.constData(), value.constData(), count, &cupsOptions);
  const QByteArray name = queue.toLocal8Bit();
  const QByteArray path = file.toLocal8Bit();
  const QByteArray jobTitle = title.toUtf8();
  result.jobId =
      cupsPrintFile2(CUPS_HTTP_DEFAULT, name.constData(), path.constData(), jobTitle.constData(), count, cupsOptions);
  cupsFreeOptions(count, cupsOptions);
  if (result.jobId <= 0) {
    result.jobId = 0;
    result.error = Named(queue, LastCupsError());
  }
  return result;
}

void ForgetServer() { cupsSetServer(nullptr); }

}  // namespace vandrel::printqueue
