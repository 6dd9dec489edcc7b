#pragma once

// PrivateCups: a print service of the test's own. It starts a cupsd with a
// configuration folder of its own (its socket inside), file queues whose
// output the test reads back, and points this process at it (CUPS_SERVER).

#include <sys/types.h>

#include <QString>
#include <chrono>

namespace vandrel::test {

class PrivateCups {
 public:
  PrivateCups() = default;
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;
  // Stops the service and removes its folder.
  ~PrivateCups() { Discard(); }

  // Starts cupsd and sets CUPS_SERVER to its socket (a caller that talked to
  // another print service before makes its client read the variable again).
  // False, with the reason, when cupsd cannot run here at all.
  bool Start(QString& reason);
  // Adds an enabled queue that writes each job, as sent, to OutputFile(name).
  bool AddQueue(const QString& name, bool makeDefault, QString& error);
  QString OutputFile(const QString& name) const;
  // The options the queue's last job came with, as its driver saw them.
  QString JobOptions(const QString& name) const;
  // The queue keeps taking jobs but prints none.
  bool StopQueue(const QString& name, QString& error);
  bool RemoveQueue(const QString& name, QString& error);
  // Waits (bounded) until no job is left unfinished; false when one still
  // is, or at once when a job failed in its queue or waits on a stopped
  // one, with the jobs, the queues and the service's log in why.
  bool WaitForJobs(std::chrono::milliseconds bound, QString* why = nullptr);
  // What the service holds now: its unfinished jobs, its queues' states and
  // the end of its log, for a failure's message.
  QString Diagnosis() const;
  // Stops cupsd (its whole process group); the folder stays until the end.
  void Stop();
  // Stops cupsd and removes its folder (what the end of the object does).
  void Discard();
  bool Running() const { return pid_ > 0; }
  const QString& Socket() const { return socket_; }

  // The text of a PDF file (pdftotext), and its first page's size line (pdfinfo).
  static QString PdfText(const QString& file);
  static QString PdfPageSize(const QString& file);

 private:
  // Runs a CUPS client tool against this service; false with its message.
  bool Tool(const QString& program, const QStringList& arguments, QString& output) const;

  QString folder_;
  QString socket_;
  pid_t pid_ = -1;
};

}  // namespace vandrel::test
