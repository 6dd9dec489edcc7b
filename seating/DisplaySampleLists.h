#pragma once

// The layout editor's sample speaker and reply lists: ten rows each, held in
// memory, that the display's list grids show while the editor previews them.
// They are the preview's own: the run-time list tables, the main window's
// grids and the engine never see them.

#include "platform/tables/DataSource.h"
#include "platform/tables/Dataset.h"

namespace vandrel {

class DisplaySampleLists {
 public:
  static constexpr int kRows = 10;

  DisplaySampleLists();
  DisplaySampleLists(const DisplaySampleLists&) = delete;
  DisplaySampleLists& operator=(const DisplaySampleLists&) = delete;

  DataSource& Speakers() { return speakerSource_; }
  DataSource& Replies() { return replySource_; }

 private:
  MemoryDataset speakers_, replies_;
  DataSource speakerSource_{&speakers_, "SampleSpeakerListDS"};
  DataSource replySource_{&replies_, "SampleReplyListDS"};
};

}  // namespace vandrel
