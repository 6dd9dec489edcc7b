#pragma once

// PrintQueue: hands a finished PDF document to a system print queue (CUPS),
// and says why a queue cannot take a job now. Qt's own CUPS engine sends its
// job without telling whether the queue took it; through here a job that was
// not sent is an error value naming the queue.

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

namespace vandrel::printqueue {

// A job option as CUPS takes it, e.g. {"media", "A4"} or {"copies", "2"}.
using JobOptions = std::vector<std::pair<QByteArray, QByteArray>>;

struct Submitted {
  int jobId = 0;  // the queue's id of the job; 0 when it was not sent
  QString error;  // why it was not sent, naming the queue
  bool Sent() const { return jobId > 0; }
};

// Why the queue cannot print now (not installed, stopped, refusing jobs, no
// print service); empty when it can.
QString QueueProblem(const QString& queue);

// Sends the PDF file to the queue as one job titled title.
Submitted SubmitPdf(const QString& queue, const QString& file, const QString& title, const JobOptions& options);

// Forgets the print server this thread talked to, so the next call reads it
// again from the environment (CUPS_SERVER) and the client configuration.
void ForgetServer();

}  // namespace vandrel::printqueue
