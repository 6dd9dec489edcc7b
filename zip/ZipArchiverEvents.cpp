/*
 * Gives every decision or notice of the archiver one way out: a user's handler if there is one, a
 * built-in answer otherwise. Callers pass their result variables by reference, so handler and
 * default leave the verdict in the same place. Questions go through AskZipQuestion or
 * AskZipPassword. The volume requests also propose a file name; without a handler they ask only
 * for a spanned set, while for other sets a volume to be read is judged by whether its file
 * exists.
 */
#include <filesystem>

#include "zip/ZipArchiver.h"
#include "zip/ZipPrompts.h"

// The archiver's events: each calls its handler when one is set, else the
// default answer, asking through the dialog service where a question is needed.
namespace vandrel::zip {
namespace {

using B = QuestionButton;

// A disk to put in or clear: OK goes on, Cancel stops. The default is OK, what
// a run without windows has always done: the volumes are files, and the next
// one is where the spanning options name it.
bool AskDiskCancelled(const std::string& text) {
  return AskZipQuestion(text, {B::Ok, B::Cancel}, B::Ok, B::Cancel) == B::Cancel;
}

// Works by text search rather than printf, so a pattern without a placeholder comes back
// unchanged.
std::string Format1(const char* pattern, const std::string& a, const std::string& b = {}) {
  std::string text(pattern);
  size_t p = text.find("%s");
  if (p != std::string::npos) text.replace(p, 2, a);
  p = text.find("%s");
  if (p != std::string::npos) text.replace(p, 2, b);
  return text;
}

}  // namespace

void TZaBaseArchiver::DoOnOverallProgress(double progress, TZaProcessOperation op, TZaProgressPhase phase,
                                          bool& cancel) {
  // Reset before the call, so a handler that leaves cancel alone means "go on", whatever the
  // caller's variable held.
  cancel = false;
  if (OnOverallProgress) OnOverallProgress(*this, progress, op, phase, cancel);
}

void TZaBaseArchiver::DoOnFileProgress(const std::string& fileName, double progress, TZaProcessOperation op,
                                       TZaProgressPhase phase, bool& cancel) {
  cancel = false;
  if (OnFileProgress) OnFileProgress(*this, fileName, progress, op, phase, cancel);
}

void TZaBaseArchiver::DoOnConfirmOverwrite(const std::string& sourceFileName, std::string& destFileName,
                                           bool& confirm) {
  // Here confirm is not preset: a handler that leaves it alone hands back the caller's own value,
  // which AddItem starts as false.
  if (OnConfirmOverwrite) {
    OnConfirmOverwrite(*this, sourceFileName, destFileName, confirm);
    return;
  }
  // Default Yes: the entry is replaced by the file the command names, as a run
  // without windows has always done.
  const B answer = AskZipQuestion(Format1("Overwrite file \"%s\" with \"%s\"", destFileName, sourceFileName),
                                  {B::Yes, B::No, B::NoToAll, B::YesToAll}, B::Yes);
  confirm = answer == B::Yes || answer == B::YesToAll;
  // The "to all" answers change the mode itself, so for later files AddItem takes its omNever or
  // omAlways branch and does not ask again.
  if (answer == B::NoToAll) Options.OverwriteMode = TZaOverwriteMode::omNever;
  if (answer == B::YesToAll) Options.OverwriteMode = TZaOverwriteMode::omAlways;
}

void TZaBaseArchiver::DoOnConfirmProcessFile(const std::string& fileName, TZaProcessOperation op, bool& confirm) {
  // Without a handler every file is processed; a handler has to say no explicitly.
  confirm = true;
  if (OnConfirmProcessFile) OnConfirmProcessFile(*this, fileName, op, confirm);
}

void TZaBaseArchiver::DoOnPassword(const std::string& fileName, std::string& newPassword, bool& skipFile) {
  if (OnPassword) {
    OnPassword(*this, fileName, newPassword, skipFile);
    return;
  }
  // The dialog edits a copy, so a declined question leaves newPassword as the caller had it and
  // only sets skipFile.
  std::string value = newPassword;
  if (AskZipPassword(Format1("Password for \"%s\"", fileName), "Enter password: ", value)) {
    newPassword = value;
    skipFile = false;
  } else {
    skipFile = true;
  }
}

void TZaBaseArchiver::DoOnProcessFileFailure(const std::string& fileName, TZaProcessOperation op, int nativeError,
                                             int errorCode, const std::string& errorMessage, TZaAction& action) {
  // This value counts only for a handler that sets nothing; each default path below picks its own
  // action.
  action = TZaAction::fxaIgnore;
  if (OnProcessFileFailure) {
    OnProcessFileFailure(*this, fileName, op, nativeError, errorCode, errorMessage, action);
    return;
  }
  // This one code aborts without a question.
  if (nativeError == 45) {
    action = TZaAction::fxaAbort;
  } else if (nativeError == zerr::kNameTooLong) {
    // Default Abort: an archive silently missing a file would pass for whole.
    action = AskZipQuestion(errorMessage, {B::Abort, B::Ignore}, B::Abort) == B::Ignore ? TZaAction::fxaIgnore
                                                                                        : TZaAction::fxaAbort;
  } else {
    // Default Abort: as above, and a retry nobody watches could go on for ever.
    const B answer = AskZipQuestion(Format1("%s. File processing error, possibly disk is full", errorMessage),
                                    {B::Abort, B::Retry, B::Ignore}, B::Abort);
    // Any answer other than Retry or Ignore ends in an abort.
    action = answer == B::Retry    ? TZaAction::fxaRetry
             : answer == B::Ignore ? TZaAction::fxaIgnore
                                   : TZaAction::fxaAbort;
  }
}

void TZaBaseArchiver::DoOnDiskFull(int volumeNumber, const std::string& volumeFileName, bool& cancel) {
  if (OnDiskFull) {
    // Handlers count volumes from one, the archiver from zero: volume 0 is reported as 1. The
    // blank and middle volume requests shift the number the same way.
    OnDiskFull(*this, volumeNumber + 1, volumeFileName, cancel);
    return;
  }
  // Only a spanned archive can turn to another disk.
  if (spanningMode_ != TZaSpanningMode::smSpanning) Raise(zerr::kDiskFull);
  // Described just as OpenNewVolume describes it, first-volume mark included, so the size named in
  // the message is the one that was tested there.
  TZaVolumeNumberInfo volume;
  volume.SetNumber(volumeNumber);
  if (volumeNumber == 0) volume.SetFirst();
  std::string text =
      "Disk is full. Required free space: %d bytes, but available only: %d bytes. Clean the disk or find another "
      "blank disk";
  // Each replace uses up the first %d still left, so the order matters: the required size goes in
  // first, then the free space.
  text.replace(text.find("%d"), 2, std::to_string(SpanningOptions.GetVolumeSize(volume)));
  text.replace(text.find("%d"), 2, std::to_string(GetDiskFreeSpace(volumeFileName)));
  cancel = AskDiskCancelled(text);
}

void TZaBaseArchiver::DoOnCopyTempFileProgress(double progress, TZaProgressPhase phase, bool& cancel) {
  cancel = false;
  if (OnCopyTempFileProgress) OnCopyTempFileProgress(*this, progress, phase, cancel);
}

void TZaBaseArchiver::DoOnRequestBlankVolume(int volumeNumber, std::string& volumeFileName, bool& cancel) {
  // A negative number is taken as volume 0, so a handler is never told a number below 1.
  if (volumeNumber < 0) volumeNumber = 0;
  // The name is proposed before the handler runs, and the handler may change it; OpenNewVolume
  // creates whatever name comes back.
  volumeFileName = VolumeName(volumeNumber, false);
  cancel = false;
  if (OnRequestBlankVolume) {
    OnRequestBlankVolume(*this, volumeNumber + 1, volumeFileName, cancel);
  } else if (spanningMode_ == TZaSpanningMode::smSpanning) {
    cancel = AskDiskCancelled("Please insert a blank disk #" + std::to_string(volumeNumber + 1));
  }
}

void TZaBaseArchiver::DoOnRequestFirstVolume(std::string& volumeFileName, bool& cancel) {
  volumeFileName = VolumeName(0, !OnRequestFirstVolume);
  cancel = false;
  if (OnRequestFirstVolume) {
    OnRequestFirstVolume(*this, volumeFileName, cancel);
  } else if (spanningMode_ == TZaSpanningMode::smSpanning) {
    cancel = AskDiskCancelled("Please insert the first disk");
    // Worked out anew after the question, when the user has had the chance to change the disk.
    volumeFileName = VolumeName(0, true);
  } else {
    // A missing first volume cancels the request, except while an archive is being created, when
    // the file need not exist yet.
    cancel = !std::filesystem::exists(volumeFileName) && fileMode_ != fmCreate;
  }
}

void TZaBaseArchiver::DoOnRequestLastVolume(std::string& volumeFileName, bool& cancel) {
  // The number -1 asks for the last volume, as in FinishVolumes.
  volumeFileName = VolumeName(-1, true);
  cancel = false;
  if (OnRequestLastVolume) {
    OnRequestLastVolume(*this, volumeFileName, cancel);
  } else if (spanningMode_ == TZaSpanningMode::smSpanning) {
    cancel = AskDiskCancelled("Please insert the last disk");
    // Bounded at 100 questions. When the file is still missing after that, the request ends
    // without cancel, and OpenVolumeForReading finds out by its own stat call.
    for (int asked = 0; !cancel && !std::filesystem::exists(volumeFileName) && asked < 100; ++asked)
      cancel = AskDiskCancelled(
          Format1("File '%s' not found on inserted disk. Please insert last disk with required file", volumeFileName));
  } else {
    cancel = !std::filesystem::exists(volumeFileName);
  }
}

void TZaBaseArchiver::DoOnRequestMiddleVolume(int volumeNumber, std::string& volumeFileName, bool& cancel) {
  volumeFileName = VolumeName(volumeNumber, !OnRequestMiddleVolume);
  cancel = false;
  if (OnRequestMiddleVolume) {
    OnRequestMiddleVolume(*this, volumeNumber + 1, volumeFileName, cancel);
  } else if (spanningMode_ == TZaSpanningMode::smSpanning) {
    cancel = AskDiskCancelled("Please insert disk #" + std::to_string(volumeNumber + 1));
    volumeFileName = VolumeName(volumeNumber, true);
  } else {
    // There is no disk to change for a split set, so a missing file ends the request at once.
    cancel = !std::filesystem::exists(volumeFileName);
  }
}

void TZaBaseArchiver::DoOnStoreFile(std::string& fileName, int& fileAttr, std::string& comment,
                                    const std::string& originalFileName) {
  // Name, attributes and comment are references the handler may rewrite before they go into the
  // directory; AddItem leaves out a file whose name comes back empty.
  if (OnStoreFile) OnStoreFile(*this, fileName, fileAttr, comment, originalFileName);
}

void TZaBaseArchiver::DoOnSkipFile(const std::string& fileName, const std::string& reason) {
  if (OnSkipFile) OnSkipFile(*this, fileName, reason);
}
}  // namespace vandrel::zip
