// session-sim: a small X11 session manager (XSMP over ICE) that programs of
// the session connect to through SESSION_MANAGER, driven from stdin.

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Runs a single-threaded poll loop over stdin, the ICE listening sockets and the connected
// clients. A typed command becomes a message to the clients, and their replies come back as
// callbacks while IceProcessMessages runs, which print the event lines. The global client list
// joins the two sides: main adds an entry when it accepts a connection, OnNewClient fills in its
// session handle, and OnCloseConnection marks it for main to remove. SmsInitialize must come
// before listening, so that the session protocol is known when a client connects.
const char* const kHelp = R"(Usage: session-sim [--help]

A small X11 session manager. It listens for clients, prints
"session-manager <address>" as its first line on stdout (the value of
SESSION_MANAGER for the programs of the session), then one line per event:
  register              a client joined the session
  saved 0|1             a client finished a save (1: success)
  interact-request      a client asked for leave to talk to the user (granted)
  interact-done go-on|cancel
                        the client ended its talk; cancel refuses the end
  shutdown-cancelled    the session's end was called off (sent to the clients)
  closed                a client left
Commands on stdin, one a line:
  end                   the session ends: every client is asked to save,
                        with leave to ask the user and to refuse
  checkpoint            the session is saved and goes on
  die                   the clients are told to end
  quit                  the manager stops (also at the end of stdin)
)";

// One accepted connection. ice is set from the start, while sms stays null until OnNewClient runs,
// so commands test it before sending. leaving asks the main loop to close the connection.
struct Client {
  SmsConn sms = nullptr;
  IceConn ice = nullptr;
  bool leaving = false;
};

// Global because the callbacks are given no data of their own and have to find a client by its
// handle.
std::vector<Client> clients;

// Flushed line by line, so that a program reading through a pipe sees each event at once.
void Say(const std::string& line) { std::cout << line << '\n' << std::flush; }

Status OnRegister(SmsConn sms, SmPointer, char* previousId) {
  // A client that brings an ID keeps it; one without gets a newly generated ID. Comparing the
  // pointers afterwards tells which case it was, and only the generated string is freed here.
  char* id = previousId ? previousId : SmsGenerateClientID(sms);
  const Status status = SmsRegisterClientReply(sms, id);
  if (id != previousId) std::free(id);
  Say("register");
  return status;
}

void OnInteractRequest(SmsConn sms, SmPointer, int) {
  Say("interact-request");
  SmsInteract(sms);
}

void OnInteractDone(SmsConn sms, SmPointer, Bool cancel) {
  Say(cancel ? "interact-done cancel" : "interact-done go-on");
  // Going on needs no message here. A cancel from one client calls off the end for all, so each
  // client in the list is told.
  if (!cancel) return;
  for (Client& c : clients) SmsShutdownCancelled(c.sms);
  Say("shutdown-cancelled");
  (void)sms;
}

// A client's own wish for a save is read and dropped: saves start only from the end and checkpoint
// commands.
void OnSaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
void OnSaveYourselfPhase2Request(SmsConn sms, SmPointer) { SmsSaveYourselfPhase2(sms); }

void OnSaveYourselfDone(SmsConn sms, SmPointer, Bool success) {
  Say(success ? "saved 1" : "saved 0");
  // Sent as soon as this client reports, whether or not its save succeeded and without waiting for
  // the others.
  SmsSaveComplete(sms);
}

// Frees the reasons and sets a mark only. The main loop is still inside IceProcessMessages for
// this connection, and tears it down after that call returns.
void OnCloseConnection(SmsConn sms, SmPointer, int count, char** reasons) {
  SmFreeReasons(count, reasons);
  // The connection goes once the message that said so has been processed.
  for (Client& c : clients)
    if (c.sms == sms) c.leaving = true;
}

// Properties are not kept. Each one is freed before the array that holds the pointers to them.
void OnSetProperties(SmsConn, SmPointer, int count, SmProp** properties) {
  for (int i = 0; i < count; ++i) SmFreeProperty(properties[i]);
  std::free(properties);
}

void OnDeleteProperties(SmsConn, SmPointer, int count, char** names) {
  for (int i = 0; i < count; ++i) std::free(names[i]);
  std::free(names);
}

// As no properties are stored, the reply is an empty list; the client still gets an answer to its
// request.
void OnGetProperties(SmsConn sms, SmPointer) { SmsReturnProperties(sms, 0, nullptr); }

Status OnNewClient(SmsConn sms, SmPointer, unsigned long* mask, SmsCallbacks* callbacks, char**) {
  // Clears the data pointers next to the callbacks as well, so the SmPointer each callback
  // receives is null. Each callback set here has its bit in the mask below.
  std::memset(callbacks, 0, sizeof *callbacks);
  callbacks->register_client.callback = OnRegister;
  callbacks->interact_request.callback = OnInteractRequest;
  callbacks->interact_done.callback = OnInteractDone;
  callbacks->save_yourself_request.callback = OnSaveYourselfRequest;
  callbacks->save_yourself_phase2_request.callback = OnSaveYourselfPhase2Request;
  callbacks->save_yourself_done.callback = OnSaveYourselfDone;
  callbacks->close_connection.callback = OnCloseConnection;
  callbacks->set_properties.callback = OnSetProperties;
  callbacks->delete_properties.callback = OnDeleteProperties;
  callbacks->get_properties.callback = OnGetProperties;
  *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
          SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
          SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
          SmsGetPropertiesProcMask;
  // Ties the session handle to the entry main added for the same ICE connection. Without this, sms
  // would stay null and the commands would pass the client by.
  IceConn ice = SmsGetIceConnection(sms);
  for (Client& c : clients)
    if (c.ice == ice) c.sms = sms;
  return 1;
}

// Every client of this user's machine is let in: the manager lives only as
// long as the test that starts it.
Bool LetIn(char*) { return True; }

// Runs one command; false to stop.
bool RunCommand(const std::string& command) {
  if (command == "end" || command == "checkpoint") {
    const bool end = command == "end";
    // One call serves both commands: "end" announces a shutdown and allows any interaction,
    // "checkpoint" announces none and allows no interaction. Clients whose session handle is still
    // null are skipped.
    for (Client& c : clients)
      if (c.sms) SmsSaveYourself(c.sms, SmSaveBoth, end, end ? SmInteractStyleAny : SmInteractStyleNone, False);
  } else if (command == "die") {
    // Entries stay in the list; they go when the main loop sees the client close or its connection
    // fail.
    for (Client& c : clients)
      if (c.sms) SmsDie(c.sms);
  } else if (command == "quit") {
    return false;
  } else if (!command.empty()) {
    // Goes to stderr, so stdout carries event lines only. An unknown command does not stop the
    // manager, and an empty line is ignored.
    std::cerr << "session-sim: unknown command '" << command << "'\n";
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    const bool help = std::strcmp(argv[1], "--help") == 0;
    std::fputs(kHelp, help ? stdout : stderr);
    return help ? 0 : 2;
  }
  char error[256] = "";
  if (!SmsInitialize("Vandrel", "1.0", OnNewClient, nullptr, LetIn, sizeof error, error)) {
    std::cerr << "session-sim: " << error << '\n';
    return 1;
  }
  int listenCount = 0;
  IceListenObj* listeners = nullptr;
  if (!IceListenForConnections(&listenCount, &listeners, sizeof error, error) || listenCount == 0) {
    std::cerr << "session-sim: " << error << '\n';
    return 1;
  }
  // Set on each listener before the address is announced, so the check is in place for the first
  // client.
  for (int i = 0; i < listenCount; ++i) IceSetHostBasedAuthProc(listeners[i], LetIn);
  char* address = IceComposeNetworkIdList(listenCount, listeners);
  // Printed once the listeners exist, so whoever reads the line can start clients on the address
  // at once.
  Say(std::string("session-manager ") + address);
  std::free(address);

  // Keeps an unfinished line between reads: "check" followed by "point\n" runs as one command.
  std::string pending;
  for (bool running = true; running;) {
    // Built anew each turn, since clients come and go. The order is stdin, listeners, clients, and
    // slot walks through the results in that same order, so the two must be changed together.
    std::vector<pollfd> fds;
    fds.push_back({STDIN_FILENO, POLLIN, 0});
    for (int i = 0; i < listenCount; ++i) fds.push_back({IceGetListenConnectionNumber(listeners[i]), POLLIN, 0});
    for (const Client& c : clients) fds.push_back({IceConnectionNumber(c.ice), POLLIN, 0});
    // A failed poll, such as one interrupted by a signal, leaves no usable results, so the turn
    // starts again.
    if (::poll(fds.data(), fds.size(), 1000) < 0) continue;
    std::size_t slot = 0;
    if (fds[slot++].revents) {
      char buffer[256];
      const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
      // End of input or a read error stops the manager. A last line without a newline is not run.
      if (n <= 0) break;
      pending.append(buffer, static_cast<std::size_t>(n));
      // One read may bring several commands; they run in order, and those after "quit" are left
      // alone.
      for (std::size_t end; running && (end = pending.find('\n')) != std::string::npos;) {
        running = RunCommand(pending.substr(0, end));
        pending.erase(0, end + 1);
      }
    }
    for (int i = 0; i < listenCount; ++i, ++slot) {
      if (!fds[slot].revents) continue;
      IceAcceptStatus status;
      IceConn ice = IceAcceptConnection(listeners[i], &status);
      if (!ice) continue;
      // Added before any message is processed, because OnNewClient looks for this ICE connection
      // in the list during the set-up below.
      clients.push_back({nullptr, ice, false});
      // The connection's set-up runs to its end here (bounded by the peer).
      IceConnectStatus state;
      while ((state = IceConnectionStatus(ice)) == IceConnectPending)
        if (IceProcessMessages(ice, nullptr, nullptr) == IceProcessMessagesIOError) break;
      if (state != IceConnectAccepted && IceConnectionStatus(ice) != IceConnectAccepted) {
        IceCloseConnection(ice);
        // The entry just added is still the last one, as nothing else adds to the list.
        clients.pop_back();
      }
    }
    // The clients, by their ICE connections as polled above.
    std::vector<IceConn> ready;
    // Covers only the clients that were polled; those accepted in this turn have no slot yet. They
    // are matched by descriptor, and the handles are copied because the loop below erases from the
    // list.
    for (; slot < fds.size(); ++slot)
      if (fds[slot].revents)
        for (const Client& c : clients)
          if (IceConnectionNumber(c.ice) == fds[slot].fd) ready.push_back(c.ice);
    for (IceConn ice : ready) {
      auto client = std::find_if(clients.begin(), clients.end(), [ice](const Client& c) { return c.ice == ice; });
      if (client == clients.end()) continue;
      const bool failed = IceProcessMessages(ice, nullptr, nullptr) != IceProcessMessagesSuccess;
      client = std::find_if(clients.begin(), clients.end(), [ice](const Client& c) { return c.ice == ice; });
      if (!failed && !client->leaving) continue;
      // The session handle is released before the ICE connection it runs on. ice is a copy, so it
      // can still be used after the entry is erased.
      if (client->sms) SmsCleanUp(client->sms);
      clients.erase(client);
      // Lets the close take effect at once instead of first agreeing on it with a peer that may be
      // gone.
      IceSetShutdownNegotiation(ice, False);
      IceCloseConnection(ice);
      Say("closed");
    }
  }
  IceFreeListenObjs(listenCount, listeners);
  return 0;
}
