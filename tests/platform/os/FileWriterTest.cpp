// The program's one writer of whole files, and the writers of the platform
// built on it: on a disk that refuses the bytes (a file-size limit, a full
// disk) each reports the file as not written and leaves the name as it was;
// a file put in place without replacing never follows or replaces what has
// the name, a symbolic link among them.

#include "platform/os/FileWriter.h"

#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/AtomicFile.h"
#include "platform/os/DataFile.h"
#include "tests/support/FailingDisk.h"
#include "tests/support/TestSupport.h"

namespace vandrel {
namespace {
namespace fs = std::filesystem;

// Far more than the file-size limit lets through, and less than a buffered
// writer would hold back until its commit.
const std::string kContent = [] {
  std::string text;
  for (int line = 0; text.size() < 4000; ++line) text += "Delegate " + std::to_string(line) + ";Yes\n";
  return text;
}();

void Check(const std::error_code& error) {
  if (error) throw std::runtime_error(error.message());
}

struct Writer {
  const char* name;
  std::function<void(const fs::path& target)> write;
};

const Writer kWriters[] = {
    {"FileWriter in pieces",
     [](const fs::path& target) {
       FileWriter file(target);
       for (std::size_t at = 0; at < kContent.size(); at += 100) Check(file.Write(kContent.substr(at, 100)));
       Check(file.Commit());
     }},
    {"FileWriter without replacing",
     [](const fs::path& target) {
       FileWriter file(target);
       Check(file.Write(kContent));
       Check(file.CommitWithoutReplacing([&] { return target.string() + ".2"; }));
     }},
    {"WriteFileAtomically", [](const fs::path& target) { Check(WriteFileAtomically(target, kContent)); }},
    {"CopyFileAtomically",
     [](const fs::path& target) {
       // The source lies outside the folder that fails.
       Check(CopyFileAtomically(test::TestRoot() / "copy-source", target));
     }},
    {"DataFile",
     [](const fs::path& target) {
       DataFile file(QString::fromStdString(target.string()));
       if (!file.Open()) throw std::runtime_error(file.errorString().toStdString());
       file.write(kContent.data(), static_cast<qint64>(kContent.size()));
       if (!file.Commit()) throw std::runtime_error(file.errorString().toStdString());
     }},
};

// Each writer, on each failing disk, with and without an earlier file of the
// name: reported as not written, and the folder as it was: no file, or the
// earlier file whole, and no temporary file beside it.
TEST(FileWriter, EveryWriterReportsARefusedWriteAndLeavesTheNameAsItWas) {
  test::WriteFileText(test::TestRoot() / "copy-source", kContent);
  for (const test::DiskFault fault : {test::DiskFault::FileSizeLimit, test::DiskFault::FullDisk}) {
    for (const Writer& writer : kWriters) {
      for (const bool earlier : {false, true}) {
        SCOPED_TRACE(std::string(writer.name) + " on " + test::DiskFaultName(fault) +
                     (earlier ? ", over an earlier file" : ", a new file"));
        const fs::path folder = test::MakeTempFolder("failing");
        std::map<std::string, std::string> before;
        if (earlier) {
          test::WriteFileText(folder / "result.rtf", "the earlier result");
          before["result.rtf"] = "the earlier result";
        }
        const test::ChildWrite child =
            test::WriteOnAFailingDisk(folder, fault, [&] { writer.write(folder / "result.rtf"); });
        if (!child.unavailable.empty()) GTEST_SKIP() << child.unavailable;
        ASSERT_TRUE(child.reported) << "the child did not report";
        EXPECT_FALSE(child.written) << "a refused write was reported as written";
        EXPECT_EQ(child.files, before);
      }
    }
  }
}

// The same writers on a disk with room write the whole file.
TEST(FileWriter, EveryWriterWritesTheWholeFileWhereThereIsRoom) {
  test::WriteFileText(test::TestRoot() / "copy-source", kContent);
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.name);
    const fs::path folder = test::MakeTempFolder("room");
    test::WriteFileText(folder / "result.rtf", "the earlier result");
    writer.write(folder / "result.rtf");
    const std::map<std::string, std::string> files = test::FileTree(folder);
    const bool kept = std::string(writer.name) == "FileWriter without replacing";
    EXPECT_EQ(files, (kept ? std::map<std::string, std::string>{{"result.rtf", "the earlier result"},
                                                                {"result.rtf.2", kContent}}
                           : std::map<std::string, std::string>{{"result.rtf", kContent}}));
  }
}

// The test seam's faults reach every write and every sync of the stream:
// each fails as its fault says, and the name stays as it was.
TEST(FileWriter, InjectedFaultsFailTheWriteTheyMeet) {
  const fs::path folder = test::MakeTempFolder("injected");
  const fs::path target = folder / "list.csv";
  test::WriteFileText(target, "earlier");
  struct Case {
    FileFault fault;
    std::errc error;
  };
  for (const Case& c :
       {Case{FileFault::WriteError, std::errc::io_error}, Case{FileFault::DiskFull, std::errc::no_space_on_device},
        Case{FileFault::CrashBeforeRename, std::errc::interrupted}}) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    int writes = 0;
    SetFileFaultHook([&](const fs::path& path) {
      // Armed from the second write on: the first goes through.
      if (path != target) return FileFault::None;
      return ++writes > 1 || c.fault == FileFault::CrashBeforeRename ? c.fault : FileFault::None;
    });
    FileWriter file(target);
    EXPECT_FALSE(file.Write("first line\n"));
    std::error_code error = file.Write("second line\n");
    if (c.fault != FileFault::CrashBeforeRename) {
      EXPECT_EQ(error, c.error);
    }
    if (!error) error = file.Commit();
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(file.Write("more"), c.error) << "a failed writer goes on failing with its first error";
    SetFileFaultHook({});
    EXPECT_EQ(test::ReadFileText(target), "earlier");
  }
  // What a crash before the rename left is removed by the next writer.
  ASSERT_FALSE(WriteFileAtomically(target, "new"));
  EXPECT_EQ(test::FileTree(folder), (std::map<std::string, std::string>{{"list.csv", "new"}}));
}

// A name is free only when nothing has it, not even a symbolic link (one
// that points nowhere, or at a file elsewhere): the file takes the next name
// and what the link points at stays untouched.
TEST(FileWriter, WithoutReplacingALinksNameIsTakenAndItsTargetUntouched) {
  const fs::path folder = test::MakeTempFolder("links");
  const fs::path elsewhere = test::MakeTempFolder("elsewhere");
  test::WriteFileText(elsewhere / "kept.txt", "somebody's file");
  ASSERT_EQ(::symlink((elsewhere / "nowhere.txt").c_str(), (folder / "a.rtf").c_str()), 0);
  ASSERT_EQ(::symlink((elsewhere / "kept.txt").c_str(), (folder / "b.rtf").c_str()), 0);
  for (const char* name : {"a.rtf", "b.rtf"}) {
    SCOPED_TRACE(name);
    FileWriter file(folder / name);
    ASSERT_FALSE(file.Write("result"));
    EXPECT_EQ(file.CommitWithoutReplacing(), std::errc::file_exists);
    EXPECT_FALSE(file.CommitWithoutReplacing([&] { return folder / (std::string(name) + " (2)"); }));
    EXPECT_EQ(file.Target(), folder / (std::string(name) + " (2)"));
    EXPECT_TRUE(fs::is_symlink(folder / name));
  }
  EXPECT_FALSE(fs::exists(elsewhere / "nowhere.txt"));
  EXPECT_EQ(test::FileTree(elsewhere), (std::map<std::string, std::string>{{"kept.txt", "somebody's file"}}));
  EXPECT_EQ(test::ReadFileText(folder / "a.rtf (2)"), "result");
  // Replacing, a link's name is replaced by the file itself, never followed.
  ASSERT_FALSE(WriteFileAtomically(folder / "b.rtf", "replaced"));
  EXPECT_FALSE(fs::is_symlink(folder / "b.rtf"));
  EXPECT_EQ(test::ReadFileText(elsewhere / "kept.txt"), "somebody's file");
}

// A file system that can neither rename without replacing nor make a second
// name (some removable and network file systems): the child's kernel refuses
// both calls as such a file system does. A new name is still taken, a taken
// one still refused, and the next free name taken instead.
TEST(FileWriter, WithoutReplacingWorksWhereTheFileSystemHasNeitherNoReplaceRenamesNorLinks) {
#if defined(__x86_64__)
  const fs::path folder = test::MakeTempFolder("no-links");
  test::WriteFileText(folder / "taken.rtf", "the earlier result");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto refuse = [](unsigned call, unsigned error) {
      return std::vector<sock_filter>{BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, call, 0, 1),
                                      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | error)};
    };
    std::vector<sock_filter> program{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    for (const auto& [call, error] :
         {std::pair{unsigned{SYS_renameat2}, unsigned{EINVAL}}, std::pair{unsigned{SYS_link}, unsigned{EPERM}},
          std::pair{unsigned{SYS_linkat}, unsigned{EPERM}}})
      for (const sock_filter& step : refuse(call, error)) program.push_back(step);
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0)
      ::_exit(100);
    if (::link((folder / "taken.rtf").c_str(), (folder / "probe").c_str()) == 0 || errno != EPERM) ::_exit(101);
    int failed = 0;
    FileWriter fresh(folder / "new.rtf");
    if (fresh.Write("new result") || fresh.CommitWithoutReplacing()) failed |= 1;
    FileWriter second(folder / "taken.rtf");
    if (second.Write("second result")) failed |= 2;
    if (second.CommitWithoutReplacing() != std::errc::file_exists) failed |= 4;
    if (second.CommitWithoutReplacing([&] { return folder / "taken (2).rtf"; })) failed |= 8;
    ::_exit(failed);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 100) << "no system-call filter on this machine";
  ASSERT_EQ(WEXITSTATUS(status), 0) << "failed steps (bits): " << WEXITSTATUS(status);
  EXPECT_EQ(test::FileTree(folder),
            (std::map<std::string, std::string>{
                {"new.rtf", "new result"}, {"taken (2).rtf", "second result"}, {"taken.rtf", "the earlier result"}}));
#else
  GTEST_SKIP() << "the system-call filter of this test is written for x86-64";
#endif
}

}  // namespace
}  // namespace vandrel
