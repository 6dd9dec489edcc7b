#pragma once

// PrintQueue: hands a finished PDF document to a system print queue (CUPS),
// and says why a queue cannot take a job now. Qt's own CUPS engine sends its
// job without telling whether the queue took it; through here a job that was
// not sent is an error value naming the queue.
//
// The print client library is loaded on first use, not with the program: it
// brings a score of libraries of its own that a start without a print need
// not wait for. Without it there are no queues, as when the print service
// does not answer.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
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

// The queues there are, as the print dialog names them ("queue", or
// "queue/instance"); empty without a print service.
QStringList QueueNames();

struct QueueNamesRead;

// Reads the queue list on a thread of its own while it lives, so that the
// next QueueNames() (on any thread) takes that answer instead of loading the
// client library and asking the server on its caller's time. The answer is
// taken once; later calls ask again. Going, it waits for the read.
class QueueNamesAhead {
 public:
  QueueNamesAhead();
  ~QueueNamesAhead();
  QueueNamesAhead(const QueueNamesAhead&) = delete;
  QueueNamesAhead& operator=(const QueueNamesAhead&) = delete;

 private:
  std::shared_ptr<QueueNamesRead> read_;
};

// Forgets the print server this thread talked to, so the next call reads it
// again from the environment (CUPS_SERVER) and the client configuration.
void ForgetServer();

// The client library the calls load ("libcups.so.2"); a test names one that
// cannot be loaded to see the program without it. Takes effect for the calls
// after it.
void UseClientLibrary(const QByteArray& soname);

}  // namespace vandrel::printqueue
