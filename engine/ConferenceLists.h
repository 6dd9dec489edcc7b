#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/commthrd.h"

namespace vandrel {

class ConferenceExchange;
class ConferenceSettings;
class GEConferenceManager;
class PlatformTurn;
class Table;
class UnitPlacements;
class WorkTables;

// The speaker and reply lists: the delegates' requests polled from the
// central unit and added to the lists, the lists served onto the speaking
// channels (automatically, the privileged units first, or the operator's
// pick), and a pick given to the platform. While the floor is closed no
// request is taken and no turn given. Engine thread; the operator's picks are
// asked on the main thread.
class ConferenceLists {
 public:
  ConferenceLists(ConferenceExchange& exchange, WorkTables& tables, GEConferenceManager& manager,
                  const ConferenceSettings& settings, UnitPlacements& placements, PlatformTurn& platform);

  // The request poll: every waiting request read, added to its list or
  // cleared, and reported.
  void PollRequests();
  // The pass's part: the operator's picks and the automatic or privileged
  // turns given.
  void Serve();
  bool AddToSpeakerList(std::uint32_t unit);
  bool AddToReplyList(std::uint32_t unit);

  // Main thread: the operator picks a list entry for a channel or the
  // platform; false while the list's previous pick is pending.
  bool RequestSpeakerListTurn(std::int32_t entry, bool onPlatform);
  bool RequestReplyListTurn(std::int32_t entry, bool onPlatform);

 private:
  struct ListRow {
    std::int64_t entryId = 0;
    std::uint32_t unit = 0;
    std::int32_t speakingTime = 0;
    std::int32_t replyTime = 0;
    std::string organisation;
  };
  struct Pick {
    std::atomic<bool> pending{false};
    std::atomic<std::int32_t> entry{0};
    std::atomic<bool> platform{false};
  };
  enum class ListKind { Speaker, Reply };

  bool IsPrivileged(std::uint32_t unit) const;
  bool AddToList(ListKind kind, std::uint32_t unit);
  void ReadSeatChanges();
  void Withdraw(ListKind kind, std::uint32_t unit);
  bool ReadRow(Table& table, ListRow& row);
  void DeleteEntry(Table& table, std::int64_t entryId);
  bool SelectPrivileged(ListRow& row);
  bool SelectEntry(Table& table, std::int32_t entry, ListRow& row);
  bool SelectAutomatic(Table& table, ListRow& row);
  void ServeListPick(ListKind kind);
  // The operator's pending picks given up, each told as a list left idle.
  void DropPicks();
  static bool RequestTurn(Pick& pick, std::int32_t entry, bool onPlatform);
  static std::uint16_t Tenths16(std::int64_t tenths);

  ConferenceExchange& exchange_;
  WorkTables& tables_;
  GEConferenceManager& manager_;
  const ConferenceSettings& settings_;
  UnitPlacements& placements_;
  PlatformTurn& platform_;
  CentralUnitMessage reply_;
  Pick speakerPick_, replyPick_;
};

}  // namespace vandrel
