/*
 * Asks the CUPS client library, opened at run time, about print queues and sends files to them.
 * Callers work on a copy of the function table from TheClient, which tries the load once under a
 * mutex. SubmitPdf runs QueueProblem first, so a queue that cannot print gives a readable reason
 * before a job is tried. QueueNamesAhead reads the names on its own thread, and the next
 * QueueNames call takes that answer, waiting for it if need be.
 */
#include "platform/forms/PrintQueue.h"

// The client library's types and constants; its functions are looked up when
// the library is loaded.
#include <cups/cups.h>
#include <dlfcn.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace vandrel::printqueue {

namespace {

constexpr const char* kClientLibrary = "libcups.so.2";

// The client library's functions the calls here use. When the library
// cannot be loaded, problem says why and none of them may be called.
struct Client {
  // decltype takes each signature from the CUPS header without calling the function, so the
  // program needs no link to the library.
  decltype(&::cupsGetNamedDest) getNamedDest = nullptr;
  decltype(&::cupsGetDests2) getDests = nullptr;
  decltype(&::cupsFreeDests) freeDests = nullptr;
  decltype(&::cupsGetOption) getOption = nullptr;
  decltype(&::cupsAddOption) addOption = nullptr;
  decltype(&::cupsFreeOptions) freeOptions = nullptr;
  decltype(&::cupsPrintFile2) printFile = nullptr;
  decltype(&::cupsLastError) lastError = nullptr;
  decltype(&::cupsLastErrorString) lastErrorString = nullptr;
  decltype(&::cupsServer) server = nullptr;
  decltype(&::cupsSetServer) setServer = nullptr;
  decltype(&::cupsEncryption) encryption = nullptr;
  decltype(&::ippPort) port = nullptr;
  decltype(&::httpConnect2) connect = nullptr;
  decltype(&::httpClose) close = nullptr;
  QString problem;
  bool Loaded() const { return problem.isEmpty(); }
};

// The mutex guards both the name and the loaded table.
struct Library {
  std::mutex mutex;
  QByteArray soname = kClientLibrary;
  std::optional<Client> client;  // set once loading was tried
};

Library& TheLibrary() {
  static Library library;
  return library;
}

template <typename Function>
void Resolve(void* handle, const char* name, Function& function, QStringList& missing) {
  // The cast trusts the type of the member passed in, so each name must be paired with the member
  // declared from the same function.
  function = reinterpret_cast<Function>(dlsym(handle, name));
  if (!function) missing << QString::fromLatin1(name);
}

Client Load(const QByteArray& soname) {
  Client client;
  // Loaded once and kept: Qt's print engine may load the same library, and
  // the server each thread talks to is remembered inside it.
  void* handle = dlopen(soname.constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    client.problem = QStringLiteral("the print client library %1 cannot be loaded").arg(QString::fromLocal8Bit(soname));
    return client;
  }
  QStringList missing;
  Resolve(handle, "cupsGetNamedDest", client.getNamedDest, missing);
  Resolve(handle, "cupsGetDests2", client.getDests, missing);
  Resolve(handle, "cupsFreeDests", client.freeDests, missing);
  Resolve(handle, "cupsGetOption", client.getOption, missing);
  Resolve(handle, "cupsAddOption", client.addOption, missing);
  Resolve(handle, "cupsFreeOptions", client.freeOptions, missing);
  Resolve(handle, "cupsPrintFile2", client.printFile, missing);
  Resolve(handle, "cupsLastError", client.lastError, missing);
  Resolve(handle, "cupsLastErrorString", client.lastErrorString, missing);
  Resolve(handle, "cupsServer", client.server, missing);
  Resolve(handle, "cupsSetServer", client.setServer, missing);
  Resolve(handle, "cupsEncryption", client.encryption, missing);
  Resolve(handle, "ippPort", client.port, missing);
  Resolve(handle, "httpConnect2", client.connect, missing);
  Resolve(handle, "httpClose", client.close, missing);
  if (!missing.isEmpty()) {
    // One missing function clears the whole table, so Loaded() vouches for all the pointers
    // together and callers need not test them singly.
    client = Client();
    client.problem = QStringLiteral("the print client library %1 lacks %2")
                         .arg(QString::fromLocal8Bit(soname), missing.join(QStringLiteral(", ")));
  }
  return client;
}

// The library's functions, loading it on the first call.
Client TheClient() {
  Library& library = TheLibrary();
  const std::lock_guard lock(library.mutex);
  // A failed load is stored too, with its problem text, and is not tried again until
  // UseClientLibrary resets it.
  if (!library.client) library.client = Load(library.soname);
  // Returned by value: the caller goes on without the lock, and a later UseClientLibrary does not
  // change the table it is using.
  return *library.client;
}

// Frees a single destination as an array of one. The function pointer travels with the deleter
// because it is known only once the library is loaded.
struct DestFree {
  decltype(&::cupsFreeDests) freeDests;
  void operator()(cups_dest_t* dest) const { freeDests(1, dest); }
};

QString Named(const QString& queue, const QString& reason) {
  return QStringLiteral("The printer \"%1\" cannot print: %2").arg(queue, reason);
}

QString NoService(const QString& detail) {
  return QStringLiteral("the print service does not answer (%1)").arg(detail);
}

QString LastCupsError(const Client& cups) {
  // CUPS keeps the last error per thread, so this must run on the thread of the failed call,
  // before another request overwrites it.
  const ipp_status_t status = cups.lastError();
  if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL)
    return NoService(QString::fromUtf8(cups.lastErrorString()));
  if (status == IPP_STATUS_ERROR_NOT_FOUND) return QStringLiteral("it is not installed");
  return QString::fromUtf8(cups.lastErrorString());
}

QStringList AskQueueNames() {
  const Client cups = TheClient();
  if (!cups.Loaded()) return {};
  cups_dest_t* dests = nullptr;
  const int count = cups.getDests(CUPS_HTTP_DEFAULT, &dests);
  QStringList names;
  for (int i = 0; i < count; ++i) {
    QString name = QString::fromLocal8Bit(dests[i].name);
    // An instance is a named set of options on a queue: "office" with instance "draft" is listed
    // as "office/draft".
    if (dests[i].instance) name += u'/' + QString::fromLocal8Bit(dests[i].instance);
    names << name;
  }
  cups.freeDests(count, dests);
  return names;
}

}  // namespace

// Returns an empty string when nothing stands against printing, otherwise a sentence for the user.
// The checks run from the library to the queue's own state, so the first obstacle found is the one
// told.
QString QueueProblem(const QString& queue) {
  if (queue.isEmpty()) return QStringLiteral("No printer is chosen to print on");
  const Client cups = TheClient();
  if (!cups.Loaded()) return Named(queue, NoService(cups.problem));
  const QByteArray name = queue.toLocal8Bit();
  const std::unique_ptr<cups_dest_t, DestFree> dest(cups.getNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr),
                                                    DestFree{cups.freeDests});
  if (!dest) {
    // A name the server does not know, or no server at all.
    const ipp_status_t status = cups.lastError();
    // Other errors speak for themselves; OK and not-found leave open whether a server is there,
    // which the connection below settles.
    if (status != IPP_STATUS_OK && status != IPP_STATUS_ERROR_NOT_FOUND) return Named(queue, LastCupsError(cups));
    // The lookup gives no reason when the server is not there at all.
    http_t* http = cups.connect(cups.server(), cups.port(), nullptr, AF_UNSPEC, cups.encryption(), 1, 5000, nullptr);
    // The attempt gives up after 5000 milliseconds. If it succeeds, the server is there and simply
    // does not know the name.
    if (!http) return Named(queue, QStringLiteral("the print service does not answer"));
    cups.close(http);
    return Named(queue, QStringLiteral("it is not installed"));
  }
  const char* state = cups.getOption("printer-state", dest->num_options, dest->options);
  // Option values are text. A missing state, or one that is no number (toInt gives 0), does not
  // count as stopped.
  if (state && QByteArray(state).toInt() == IPP_PSTATE_STOPPED) {
    const char* message = cups.getOption("printer-state-message", dest->num_options, dest->options);
    QString reason = QStringLiteral("it is stopped");
    if (message && *message) reason += QStringLiteral(" (%1)").arg(QString::fromUtf8(message));
    return Named(queue, reason);
  }
  const char* accepting = cups.getOption("printer-is-accepting-jobs", dest->num_options, dest->options);
  if (accepting && qstrcmp(accepting, "false") == 0) return Named(queue, QStringLiteral("it refuses new jobs"));
  return {};
}

Submitted SubmitPdf(const QString& queue, const QString& file, const QString& title, const JobOptions& options) {
  Submitted result;
  // The queue can still change between this check and the print call, so the print call's own
  // failure is handled below as well.
  if (const QString problem = QueueProblem(queue); !problem.isEmpty()) {
    result.error = problem;
    return result;
  }
  // The queue was found, so the library is there.
  const Client cups = TheClient();
  // addOption may move the array and returns the new count, so both are carried from call to call.
  // A repeated key replaces its value: copies=2 and then copies=3 leave one option.
  cups_option_t* cupsOptions = nullptr;
  int count = 0;
  for (const auto& [key, value] : options)
    count = cups.addOption(key.constData(), value.constData(), count, &cupsOptions);
  const QByteArray name = queue.toLocal8Bit();
  const QByteArray path = file.toLocal8Bit();
  const QByteArray jobTitle = title.toUtf8();
  result.jobId =
      cups.printFile(CUPS_HTTP_DEFAULT, name.constData(), path.constData(), jobTitle.constData(), count, cupsOptions);
  cups.freeOptions(count, cupsOptions);
  // CUPS gives 0 for a failed job, so a caller can tell success by a positive jobId.
  if (result.jobId <= 0) {
    result.jobId = 0;
    result.error = Named(queue, LastCupsError(cups));
  }
  return result;
}

// Shared by the QueueNamesAhead that started the read and the QueueNames call that takes it, so it
// lasts until both are done. An empty names means still reading; an empty list is a finished
// answer.
struct QueueNamesRead {
  std::mutex mutex;
  std::condition_variable done;
  std::optional<QStringList> names;
  std::thread thread;
};

namespace {

// The read running ahead whose answer no one has taken yet.
std::mutex aheadMutex;
std::shared_ptr<QueueNamesRead> readAhead;

}  // namespace

QueueNamesAhead::QueueNamesAhead() : read_(std::make_shared<QueueNamesRead>()) {
  {
    const std::lock_guard lock(aheadMutex);
    // A newer read replaces one not yet taken; the older thread is still joined by its own object.
    readAhead = read_;
  }
  // The plain pointer stays valid because the destructor joins the thread before giving up read_.
  read_->thread = std::thread([read = read_.get()] {
    QStringList names = AskQueueNames();
    const std::lock_guard lock(read->mutex);
    read->names = std::move(names);
    read->done.notify_all();
  });
}

QueueNamesAhead::~QueueNamesAhead() {
  {
    const std::lock_guard lock(aheadMutex);
    // Withdraws only its own read, not that of a QueueNamesAhead made later.
    if (readAhead == read_) readAhead.reset();
  }
  // Waits for the CUPS request to end, so destruction can take as long as the server does.
  read_->thread.join();
}

QStringList QueueNames() {
  std::shared_ptr<QueueNamesRead> read;
  {
    const std::lock_guard lock(aheadMutex);
    // Taken under the lock and cleared, so one caller gets the early answer and later calls ask
    // the server afresh.
    read = std::move(readAhead);
    readAhead.reset();
  }
  if (!read) return AskQueueNames();
  std::unique_lock lock(read->mutex);
  read->done.wait(lock, [&read] { return read->names.has_value(); });
  return *read->names;
}

// Clears the remembered server for the calling thread only, as CUPS keeps that setting per thread.
void ForgetServer() {
  // Qt's print support may have loaded the library and asked a server on
  // this thread before the calls here ever did: the library is loaded to
  // forget it.
  if (const Client cups = TheClient(); cups.Loaded()) cups.setServer(nullptr);
}

void UseClientLibrary(const QByteArray& soname) {
  Library& library = TheLibrary();
  const std::lock_guard lock(library.mutex);
  library.soname = soname;
  // The next TheClient call loads the new name. The earlier library is not closed, so tables
  // already copied from it keep working.
  library.client.reset();
}

}  // namespace vandrel::printqueue
