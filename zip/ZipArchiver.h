#pragma once

// TZaBaseArchiver and TZipArchiver: the archive component, with its options and events.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/TemporaryFile.h"
#include "platform/os/WorkerPool.h"
#include "zip/ZaUClasses.h"
#include "zip/ZipDirectory.h"
#include "zip/ZipErrors.h"
#include "zip/ZipFormat.h"
#include "zip/ZipPrompts.h"
#include "zip/ZipSink.h"
#include "zip/ZipVolumes.h"

// The archive component through which the program writes zip archives. Its
// definitions are cut along its sections: ZipArchiver.cpp (life cycle and
// properties), ZipArchiverVolumes, ZipArchiverEvents, ZipArchiverSelection,
// ZipArchiverEntryWriter (coding through EntryEncoder) and ZipArchiverCommit;
// the file search is FileSearch, the questions ZipPrompts.
namespace vandrel::zip {

class DeflateAhead;
class EntryEncoder;

enum class TZaProgressPhase { ppStart, ppProcess, ppEnd };
enum class TZaAction { fxaRetry, fxaIgnore, fxaAbort };
enum class TZaOverwriteMode { omPrompt, omAlways, omNever, omIfNewer, omIfOlder };
enum class TZaCryptoAlgorithm { caPkzipClassic, caAES_128, caAES_192, caAES_256 };

// File modes of an open archive.
constexpr uint16_t fmCreate = 0xFFFF;
constexpr uint16_t fmReadWriteDenyWrite = 34;
constexpr uint16_t fmReadOnlyDenyNone = 64;
constexpr uint16_t fmReadOnly = 0;

struct TZaOptions {
  bool Recurse = true;
  TZaStorePathMode StorePath = TZaStorePathMode::spRelativePath;
  int ShareMode = 64;
  TZaOverwriteMode OverwriteMode = TZaOverwriteMode::omAlways;
  bool CreateDirs = true;
  bool ReplaceReadOnly = true;
  bool SetAttributes = true;
  int SearchAttr = 0x28BF;
  bool FlushBuffers = true;
  bool OEMFileNames = true;
};

class TZaBaseArchiver {
 public:
  using FileProgressEvent = std::function<void(TZaBaseArchiver&, const std::string& fileName, double progress,
                                               TZaProcessOperation, TZaProgressPhase, bool& cancel)>;
  using ProgressEvent =
      std::function<void(TZaBaseArchiver&, double progress, TZaProcessOperation, TZaProgressPhase, bool& cancel)>;
  using ConfirmOverwriteEvent = std::function<void(TZaBaseArchiver&, const std::string& sourceFileName,
                                                   std::string& destFileName, bool& confirm)>;
  using ConfirmProcessFileEvent =
      std::function<void(TZaBaseArchiver&, const std::string& fileName, TZaProcessOperation, bool& confirm)>;
  using PasswordEvent =
      std::function<void(TZaBaseArchiver&, const std::string& fileName, std::string& newPassword, bool& skipFile)>;
  using ProcessFileFailureEvent =
      std::function<void(TZaBaseArchiver&, const std::string& fileName, TZaProcessOperation, int nativeError,
                         int errorCode, const std::string& errorMessage, TZaAction& action)>;
  using DiskFullEvent =
      std::function<void(TZaBaseArchiver&, int volumeNumber, const std::string& volumeFileName, bool& cancel)>;
  using StoreFileEvent = std::function<void(TZaBaseArchiver&, std::string& fileName, int& fileAttr,
                                            std::string& comment, const std::string& originalFileName)>;
  // A file the search passes over (a device, a socket, a folder met again
  // through a link), with the reason.
  using SkipFileEvent = std::function<void(TZaBaseArchiver&, const std::string& fileName, const std::string& reason)>;
  using NotifyEvent = std::function<void(TZaBaseArchiver&)>;
  using CopyTempFileProgressEvent =
      std::function<void(TZaBaseArchiver&, double progress, TZaProgressPhase, bool& cancel)>;
  // Volume numbers passed to the handlers count from 1.
  using RequestVolumeEvent =
      std::function<void(TZaBaseArchiver&, int volumeNumber, std::string& volumeFileName, bool& cancel)>;
  using RequestEndVolumeEvent = std::function<void(TZaBaseArchiver&, std::string& volumeFileName, bool& cancel)>;

  TZaBaseArchiver();
  virtual ~TZaBaseArchiver();
  TZaBaseArchiver(const TZaBaseArchiver&) = delete;
  TZaBaseArchiver& operator=(const TZaBaseArchiver&) = delete;

  // The component's name, put in front of its error messages.
  std::string Name;

  // Properties.
  bool ExtractCorruptedFiles = false;
  TZaCompressionLevel CompressionLevel() const { return compressionLevel_; }
  void SetCompressionLevel(TZaCompressionLevel level);
  int CompressionMode() const { return compressionMode_; }
  void SetCompressionMode(int mode);
  std::string CurrentVersion() const { return "6.00 "; }
  void SetCurrentVersion(const std::string&) {}
  const std::string& Password() const { return password_; }
  virtual void SetPassword(const std::string& password) { password_ = password; }
  std::string FileName;
  std::string BaseDir;
  std::string TempDir;
  TZaSpanningMode SpanningMode() const { return spanningMode_; }
  void SetSpanningMode(TZaSpanningMode mode);
  TZaSpanningOptions SpanningOptions;
  std::string SFXStub;
  TZaOptions Options;
  std::vector<std::string> FileMasks, ExclusionMasks, NoCompressionMasks;
  bool InMemory() const { return inMemory_; }
  void SetInMemory(bool value);
  TZip64Mode Zip64Mode = TZip64Mode::zmAuto;
  bool UnicodeFilenames = false;
  TZaCryptoAlgorithm EncryptionMethod = TZaCryptoAlgorithm::caPkzipClassic;
  // Threads that deflate an entry's blocks at once: 0 as many as the
  // processors the process may run on; 1 one deflate stream on the
  // archiver's own thread.
  unsigned DeflateThreads = 0;

  // Events.
  FileProgressEvent OnFileProgress;
  ProgressEvent OnOverallProgress;
  ConfirmOverwriteEvent OnConfirmOverwrite;
  ConfirmProcessFileEvent OnConfirmProcessFile;
  NotifyEvent AfterOpen;
  PasswordEvent OnPassword;
  ProcessFileFailureEvent OnProcessFileFailure;
  DiskFullEvent OnDiskFull;
  CopyTempFileProgressEvent OnCopyTempFileProgress;
  RequestVolumeEvent OnRequestBlankVolume;
  RequestEndVolumeEvent OnRequestFirstVolume;
  RequestEndVolumeEvent OnRequestLastVolume;
  RequestVolumeEvent OnRequestMiddleVolume;
  StoreFileEvent OnStoreFile;
  SkipFileEvent OnSkipFile;

  // Operations.
  void OpenArchive(uint16_t mode);
  void OpenArchiveAuto();
  // Finishes a pending update and releases the archive. A new archive file
  // appears under FileName only here, complete; when an update failed or was
  // cancelled, or the archive cannot be finished, the name is left as it was
  // and the error is raised.
  void CloseArchive();
  void BeginUpdate();
  void EndUpdate();
  void CancelUpdate();
  void AddFiles(const std::string& fileMask, int searchAttr = 0x28BF, const std::string& exclusionMask = {});

  bool Active() const { return active_; }
  uint16_t FileMode() const { return fileMode_; }
  int UpdateLevel() const { return updateLevel_; }
  // The directory of the open archive (empty when none is open).
  const TZaDirArray& Directory() const;
  // The whole directory state of the open archive (end records, comment,
  // stub size); null when none is open.
  const TZaDirManager* DirectoryManager() const { return dir_.get(); }
  // The volume currently open.
  const TZaVolumeNumberInfo& CurrentVolume() const { return volume_; }
  // The bytes of an in-memory archive.
  const std::vector<uint8_t>* MemoryData() const;

 protected:
  virtual void UpdateCompressionMethod() { compressionMethod_ = 0xFFFF; }
  virtual void DoOnOverallProgress(double progress, TZaProcessOperation op, TZaProgressPhase phase, bool& cancel);
  virtual void DoOnFileProgress(const std::string& fileName, double progress, TZaProcessOperation op,
                                TZaProgressPhase phase, bool& cancel);
  virtual void DoOnConfirmOverwrite(const std::string& sourceFileName, std::string& destFileName, bool& confirm);
  virtual void DoOnConfirmProcessFile(const std::string& fileName, TZaProcessOperation op, bool& confirm);
  virtual void DoOnPassword(const std::string& fileName, std::string& newPassword, bool& skipFile);
  virtual void DoOnProcessFileFailure(const std::string& fileName, TZaProcessOperation op, int nativeError,
                                      int errorCode, const std::string& errorMessage, TZaAction& action);
  virtual void DoOnDiskFull(int volumeNumber, const std::string& volumeFileName, bool& cancel);
  virtual void DoOnCopyTempFileProgress(double progress, TZaProgressPhase phase, bool& cancel);
  virtual void DoOnRequestBlankVolume(int volumeNumber, std::string& volumeFileName, bool& cancel);
  virtual void DoOnRequestFirstVolume(std::string& volumeFileName, bool& cancel);
  virtual void DoOnRequestLastVolume(std::string& volumeFileName, bool& cancel);
  virtual void DoOnRequestMiddleVolume(int volumeNumber, std::string& volumeFileName, bool& cancel);
  virtual void DoOnStoreFile(std::string& fileName, int& fileAttr, std::string& comment,
                             const std::string& originalFileName);
  virtual void DoOnSkipFile(const std::string& fileName, const std::string& reason);

  uint16_t compressionMethod_ = 0xFFFF;
  bool zipFormat_ = false;

 private:
  struct CommitState;

  // Life cycle (ZipArchiver.cpp).
  [[noreturn]] void Raise(int nativeError, std::vector<std::string> args = {}) const;
  void OpenArchiveStreams();
  void CreateNewArchive();
  void OpenExistingArchive();
  void DetectSpanningMode(bool endRecordFound);
  bool HasStub() const;
  std::string VolumeName(int index, bool checkExists) const;
  void ReleaseStreams();
  void FinishArchiveFile();
  // Creates a file of its own from a pattern ending in XXXXXX; name receives
  // the file's name. -1 when it cannot be created (errno says why).
  static int CreateUniqueFile(const std::string& pattern, std::string& name);
  // A file of its own in TempDir (else the system's temporary folder) for data
  // the archiver sets aside while it writes; raises error 19 when it cannot.
  int CreateTempFile(std::string& name) const;

  // Volumes (ZipArchiverVolumes.cpp).
  class VolumeTarget;
  bool MultiVolume() const { return spanningMode_ != TZaSpanningMode::smNone; }
  std::unique_ptr<FileSink> OpenVolumeFile(const std::string& name, bool create);
  void OpenNewVolume(int number);
  ZipSink& OpenVolumeForReading(uint32_t number);
  void KeepTogetherOnVolume(uint64_t size);
  void WriteToVolumes(const void* data, size_t size);
  bool CopyToVolumes(ZipSink& source, uint64_t from, uint64_t count, bool showProgress);
  bool StoreItemOnVolumes(int index, TZaAction& action);
  void FinishVolumes();
  void WriteCentralDirectoryOnVolumes();
  void DeleteCreatedVolumes();

  // File selection (ZipArchiverSelection.cpp).
  void AddMatchingFiles(const std::vector<std::string>& masks, int searchAttr, bool recurse, bool isMove,
                        const std::vector<std::string>& exclusions);
  void AddFoundFile(const std::string& fullName, bool isFolder, bool isMove);
  int AddItem(const std::string& fileName);
  void FillNewItem(int index, const std::string& fileName, const std::string& storedName, bool isFolder);

  // Entry writer (ZipArchiverEntryWriter.cpp).
  bool StoreItem(int index, TZaAction& action);
  void EncodeItemData(int fd, uint64_t size, TDirItem& item, bool encrypted, bool& complete);
  // The blocks of a deflated entry, deflated ahead on the pool and written in
  // order; read and written count what went out. False when stopped.
  bool EncodeBlocksAhead(int fd, uint64_t size, TDirItem& item, EntryEncoder& encoder, uint64_t& read,
                         uint64_t& written);
  // The blocks of a stored entry, read, summed and (AES) encrypted ahead on
  // the pool, authenticated and written in order; as EncodeBlocksAhead.
  bool CodeStoredBlocksAhead(int fd, uint64_t size, TDirItem& item, EntryEncoder& encoder, uint64_t& read,
                             uint64_t& written);
  // The progress events before the next block; false when cancelled.
  bool ReportBlockProgress(const TDirItem& item, uint64_t read, uint64_t size);
  bool WriteBufferWithRetry(const void* data, size_t size);
  void WriteAll(const void* data, size_t size);
  void WriteCentralDirectoryAtEnd();
  std::string LocalHeader(const TDirItem& item, const std::string& nameBytes, bool zip64Field) const;
  void VersionFields(TDirItem& item, bool utf8, bool zip64) const;

  // Commit and rollback (ZipArchiverCommit.cpp).
  void CommitArchiveUpdate();
  void RollbackArchiveUpdate(CommitState& state);
  int FindFirstChangedItem() const;
  void CopyUnchangedItem(int index, CommitState& state);
  void FinishMovedItems();

  TZaCompressionLevel compressionLevel_ = TZaCompressionLevel::clFastest;
  int compressionMode_ = 1;
  std::string password_;
  TZaSpanningMode spanningMode_ = TZaSpanningMode::smNone;
  bool inMemory_ = false;

  bool active_ = false;
  uint16_t fileMode_ = 0;
  int updateLevel_ = 0;
  bool transactionDone_ = false;
  bool cancel_ = false;
  bool progressEnabled_ = false;
  std::string workDir_;
  std::unique_ptr<ZipSink> sink_;
  std::string tempFileName_;   // the file written until the archive is complete
  std::string finalFileName_;  // where it goes then
  bool failed_ = false;        // an update of this archive failed: it never replaces FileName
  // Holds the name of tempFileName_ while the archive is written.
  std::optional<TemporaryFile> tempClaim_;
  std::unique_ptr<TZaDirManager> dir_;
  std::shared_ptr<EZaException> lastFailure_;  // of the entry whose failure aborted the update

  // Volumes of a spanned or split archive.
  TZaVolumeNumberInfo volume_;
  std::string volumeFileName_;               // the volume file open as sink_
  std::vector<std::string> createdVolumes_;  // volume files a new archive has written
  std::vector<std::unique_ptr<FileSink>> readVolumes_;
  // The volumes read while opening, by number: their files (device, inode).
  std::vector<std::pair<uint32_t, std::pair<uint64_t, uint64_t>>> readVolumeFiles_;
  bool allowDamaged_ = true;

  // Deflates blocks during a commit when more than one thread may.
  std::unique_ptr<WorkerPool> deflatePool_;
  // Reads and deflates the commit's files ahead of the writer, on that pool.
  std::unique_ptr<DeflateAhead> deflateAhead_;

  // Counters of the update in progress.
  int itemsToProcess_ = 0, itemsProcessed_ = 0;
  uint64_t totalBytes_ = 0, bytesDone_ = 0, currentItemDone_ = 0, currentItemSize_ = 0;
  TZaProcessOperation overallOperation_ = TZaProcessOperation::poAdd;
};

class TZipArchiver : public TZaBaseArchiver {
 public:
  TZipArchiver();
  void SetPassword(const std::string& password) override { TZaBaseArchiver::SetPassword(password); }

 protected:
  void UpdateCompressionMethod() override { compressionMethod_ = CompressionMode() > 0 ? 8 : 0; }
};

// Held for the whole of each file search by every archiver of the process.
std::recursive_mutex& ArchiverSearchLock();

}  // namespace vandrel::zip
