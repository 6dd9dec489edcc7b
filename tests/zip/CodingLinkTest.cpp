/*
 * Checks text formats and ciphers through the lists they register in, then runs an AES cipher as
 * one link of a coding chain. Failures are compared by their exception text, which Message
 * captures. In the chain test a Recorder hangs behind the cipher as its protection object and
 * writes every start, data and finish call to a log, so the test can tell whether the bytes
 * passing it were plain or coded. The same cipher object then codes strings, files and a buffer,
 * so its CodeModes setting carries from step to step.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/zip/ZipTestSupport.h"
#include "zip/CipherAes.h"
#include "zip/CodingLink.h"
#include "zip/TextCoding.h"

namespace vandrel::zip {
namespace {
namespace fs = std::filesystem;
using namespace vandrel::zip::test;

// Runs f and gives back the text of the exception it threw. A call that throws nothing yields a
// marker text, so a comparison with an expected message fails instead of passing unnoticed.
std::string Message(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no exception)";
}

TEST(CodingChainTest, TextFormats) {
  // Format 1 hands the bytes through in both directions, control characters included. Empty input
  // is answered before the format's own coding is reached: format 16 gives "" here but throws for
  // "abc" below.
  EXPECT_EQ(EncodeToFormat("raw\x01", 1), "raw\x01");
  EXPECT_EQ(DecodeFromFormat("raw\x01", 1), "raw\x01");
  EXPECT_EQ(EncodeToFormat("", 16), "");
  EXPECT_EQ(EncodeToFormat("abc", 0), "");
  struct Case {
    int id;
    std::string name, alphabet;
  };
  const std::vector<Case> cases = {{16, "Hexadecimal", "Not Implemented 2"},
                                   {1016, "Hexadecimal lowercase", "Not implemented 3"},
                                   {4196, "MIME Base 64", "Not Implemented 4"},
                                   {21845, "UU Coding", "Not implemented 5"},
                                   {22616, "XX Coding", "Not implemented 6"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_NE(FindStringFormat(c.id), nullptr);
    EXPECT_EQ(FindStringFormat(c.id)->DisplayName(), c.name);
    EXPECT_EQ(Message([&] { EncodeToFormat("abc", c.id); }), c.alphabet);
    EXPECT_EQ(Message([&] { DecodeFromFormat("abc", c.id); }), c.alphabet);
  }
  // The id -1 stands for a default and resolves to 4196, the MIME Base 64 row of the table.
  EXPECT_EQ(FindStringFormat(-1)->FormatId(), 4196);
  EXPECT_EQ(Message([] { EncodeToFormat("abc", 7); }), "String Format \"7\" not exists.");
  EXPECT_EQ(TextCodingRegistry().size(), 6u);
  // The whole list is compared, so this check has to come before the registrations below add to
  // it.
  EXPECT_EQ(CipherRegistry(), std::vector<std::string>{"Rijndael="});
  RegisterCipherClass("TCipher_Other", "", "test cipher");
  // Registering the same class name again overwrites the description at its old position; the list
  // keeps two entries, not three.
  RegisterCipherClass("TCipher_Other", "", "replaced in place");
  EXPECT_EQ(CipherRegistry(), (std::vector<std::string>{"Rijndael=", "Other=replaced in place"}));
}

// A link that counts what passes through it, to see the chain's order.
class Recorder : public TCodingLink {
 public:
  // Borrowed, not owned: the vector must outlive the recorder.
  std::vector<std::string>* log;
  explicit Recorder(std::vector<std::string>* l) : log(l) {}
  void StartCoding(int action) override {
    log->push_back("start " + std::to_string(action));
    TCodingLink::StartCoding(action);
  }
  // Reads buffer[0] before looking at the size, so it must be given at least one byte.
  void CodeData(uint8_t* buffer, size_t size, int action) override {
    log->push_back("data " + std::to_string(size) + " first " + std::to_string(buffer[0]));
    TCodingLink::CodeData(buffer, size, action);
  }
  void FinishCoding(int action) override {
    log->push_back("finish " + std::to_string(action));
    TCodingLink::FinishCoding(action);
  }
};

TEST(CodingChainTest, CipherAsALinkOfAChain) {
  const std::vector<uint8_t> key(16, 7);
  TCipher_AES aes(key.data(), key.size());
  aes.SetMode(TCipherMode::cmCBCx);
  std::vector<std::string> log;
  auto recorder = std::make_shared<Recorder>(&log);
  aes.SetProtection(recorder);
  // Without an action in CodeModes the cipher only passes the data on.
  std::string data(32, 'a');
  EXPECT_EQ(aes.ProcessString(data, 0, 1), data);
  EXPECT_EQ(log, (std::vector<std::string>{"start 0", "data 32 first 97", "finish 0"}));
  // Encrypting: the chain sees the plain bytes first; decrypting: after.
  aes.CodeModes = 0xFF;
  log.clear();
  const std::string coded = aes.ProcessString(data, 0, 1);
  EXPECT_NE(coded, data);
  // Entry 0 is the start call, 1 the data, 2 the finish. The value 97 is 'a', so the recorder saw
  // plain text.
  EXPECT_EQ(log[1], "data 32 first 97");
  log.clear();
  EXPECT_EQ(aes.ProcessString(coded, kActionDecrypt, 1), data);
  EXPECT_EQ(log[1], "data 32 first 97");
  // Streams in place and between files.
  const fs::path dir = vandrel::test::MakeTempFolder("chain");
  WriteBytes(dir / "plain", TextContent(10000));
  aes.ProcessFile((dir / "plain").string(), (dir / "coded").string(), 0);
  EXPECT_NE(ReadBytes(dir / "coded"), ReadBytes(dir / "plain"));
  EXPECT_EQ(ReadBytes(dir / "coded").size(), 10000u);
  // Source and target are the same path here, so the coded file is overwritten by its own
  // decrypted content.
  aes.ProcessFile((dir / "coded").string(), (dir / "coded").string(), kActionDecrypt);
  EXPECT_EQ(ReadBytes(dir / "coded"), ReadBytes(dir / "plain"));
  // A chain that leads back is refused; wiping and self tests are not offered.
  auto other = std::make_shared<TCipher_AES>(key.data(), key.size());
  // The cipher lives on the stack, so this shared_ptr gets a deleter that does nothing; a normal
  // one would delete a local object.
  auto self = std::shared_ptr<TCodingLink>(&aes, [](TCodingLink*) {});
  other->SetProtection(self);
  // At this point other already leads to aes, so accepting it would close the ring aes, other,
  // aes.
  EXPECT_EQ(Message([&] { aes.SetProtection(other); }), "Circular Protection detected, Protection Object is invalid.");
  other->SetProtection(nullptr);
  EXPECT_EQ(Message([&] { aes.ProcessBuffer(reinterpret_cast<uint8_t*>(data.data()), 4, kActionWipe); }),
            "Not implemented 12");
  EXPECT_EQ(Message([&] { aes.SelfTest(); }), "Not implemented 20");
  // Built without a key, so coding has to fail. The test looks for a part of the message, not the
  // whole text.
  TCipher_AES unkeyed;
  EXPECT_NE(Message([&] { unkeyed.ProcessString("abc", 0, 1); }).find("TCipher_AES is not initialized"),
            std::string::npos);
}

}  // namespace
}  // namespace vandrel::zip
