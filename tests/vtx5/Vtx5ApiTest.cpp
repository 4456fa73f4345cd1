/*
 * Exercises the VTX5 calls against a scanner that each test sets up for itself. ScannerTest points
 * KVR_SERIAL_DIR at a temporary folder, and Plug() starts a simulator process whose link in that
 * folder plays port 201 or 202, fed with barcodes from a text file. The calls take no handle, so
 * the open port and the time-out are shared by the whole process and the fixture resets them
 * around each test. MisbehavingDevice takes the simulator's place where the answers must be
 * malformed or endless. Failures are compared as numbers: -1 communication, -2 bad argument, -7
 * checksum, -8 wrong byte, -9 unreadable memory.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>
#include <vtx5.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Frame.h"
#include "Protocol.h"
#include "ScannerSimProcess.h"
#include "TemporaryFolder.h"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using Bytes = std::vector<std::uint8_t>;

// ttyACM0 and ttyACM1 in the test's serial folder.
constexpr std::int32_t kPort = 201;
constexpr std::int32_t kSecondPort = 202;
// Generous, for a busy machine; only the cases of a failing device wait it out.
constexpr std::int32_t kTimeout = 5000;
// Used where no usable answer will come, so that the wait for the time-out itself stays short.
constexpr std::int32_t kShortTimeout = 300;
// Well above the longest record expected here, 2505 bytes, so that ReadRecord() does not cut one.
constexpr std::int32_t kRecordBuffer = 4096;

// The result of one record call: the returned number as it came, which may be negative, and the
// bytes that go with it.
struct Record {
  std::int32_t length = 0;
  // The bytes the library wrote.
  Bytes bytes;
};

// Reads one record over the open connection. A negative status stays in length, while the byte
// count is clamped to the range 0 to 4096: -7 gives no bytes, 15 gives the first 15.
Record ReadRecord(std::int32_t index) {
  // The filler makes a byte that the library counted but did not write show up as 0xEE instead of
  // a plausible zero.
  Bytes buffer(kRecordBuffer, 0xEE);
  const std::int32_t length = VTX5_ReadBarcodeRecord(buffer.data(), index, kRecordBuffer);
  buffer.resize(static_cast<std::size_t>(std::clamp(length, 0, kRecordBuffer)));
  return {length, buffer};
}

// Goes by the length of the view, so zero bytes inside a std::string are kept; a plain literal
// ends at its first zero.
Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The order in a test is: write the memory file, plug the scanner, open the port. The scanner is a
// local of the test body, so its process has stopped before TearDown() closes the port, and the
// folder goes last as a member of the fixture.
class ScannerTest : public testing::Test {
 protected:
  void SetUp() override {
    // Must come before the first probe or opening, so that port 201 leads to this test's folder;
    // the 1 replaces the value an earlier test left.
    setenv("KVR_SERIAL_DIR", folder_.path().c_str(), 1);
    // Undoes the shorter time-outs that some tests set, which would otherwise last into the next
    // test of the same process.
    VTX5_SetTimeout(kTimeout);
  }

  void TearDown() override {
    // The results are ignored because closing a port that is not open gives -1, the normal outcome
    // for at least one of the two.
    VTX5_ClosePort(kPort);
    VTX5_ClosePort(kSecondPort);
  }

  // Writes the file the simulator reads its barcodes from, one per line, and returns its path. Two
  // scanners in one test need two names.
  std::filesystem::path Memory(std::string_view content, std::string_view name = "memory.txt") {
    return folder_.Write(name, content);
  }

  // Returns once the simulator has reported its link, so the port can be probed or opened right
  // away. The scanner stays plugged in as long as the returned pointer lives; dropping the pointer
  // stops the process.
  std::unique_ptr<ScannerSimProcess> Plug(const std::filesystem::path& memory,
                                          std::vector<std::string> options = {},
                                          std::string_view node = "ttyACM0") {
    // The link lies directly in the folder that KVR_SERIAL_DIR names, under the file name of the
    // port.
    return std::make_unique<ScannerSimProcess>(folder_.path() / node, memory, std::move(options));
  }

  TemporaryFolder folder_;
};

struct IdentityCase {
  std::string name;
  std::vector<std::string> options;
  // The four serial bytes in the order of the hexadecimal digits: 000A1B2C becomes 00 0A 1B 2C.
  Bytes serial;
};

// GoogleTest finds this overload by argument type and prints the case name instead of a dump of
// the object's bytes; the other PrintTo functions serve the same end.
void PrintTo(const IdentityCase& identityCase, std::ostream* out) { *out << identityCase.name; }

class Identity : public ScannerTest, public testing::WithParamInterface<IdentityCase> {};

TEST_P(Identity, ProbeFindsTheScannerAndTheIdentityCarriesItsSerial) {
  const auto scanner = Plug(Memory("A\n"), GetParam().options);
  // Probed while closed and again while open, because the second probe meets a port that this
  // process already holds.
  EXPECT_EQ(VTX5_ProbePort(kPort), 1);
  ASSERT_EQ(VTX5_OpenPort(kPort), 0);
  EXPECT_EQ(VTX5_ProbePort(kPort), 1) << "probing the open port";

  Bytes identity(vtx5::kIdentitySize, 0);
  ASSERT_EQ(VTX5_ReadDeviceIdentity(identity.data(), static_cast<std::int32_t>(identity.size())), 0);
  // Bytes 0 to 3 are a fixed mark and bytes 4 to 7 the serial; what follows them is not compared.
  EXPECT_EQ(Bytes(identity.begin(), identity.begin() + 4), BytesOf("KVR\x01"));
  EXPECT_EQ(Bytes(identity.begin() + 4, identity.begin() + 8), GetParam().serial);
}

INSTANTIATE_TEST_SUITE_P(
    Serials, Identity,
    testing::Values(IdentityCase{"Default", {}, {0x00, 0x00, 0x00, 0x01}},
                    IdentityCase{"LeadingZeroByte", {"--serial", "000A1B2C"}, {0x00, 0x0A, 0x1B, 0x2C}},
                    IdentityCase{"LowerCaseHex", {"--serial", "010a1b2c"}, {0x01, 0x0A, 0x1B, 0x2C}},
                    IdentityCase{"AllOnes", {"--serial", "FFFFFFFF"}, {0xFF, 0xFF, 0xFF, 0xFF}}),
    [](const testing::TestParamInfo<IdentityCase>& info) { return info.param.name; });

// Simulator options and the two numbers the mode queries must return for them.
struct ModeCase {
  std::string name;
  std::vector<std::string> options;
  std::int32_t textMode;
  std::int32_t trailerMode;
};

void PrintTo(const ModeCase& modeCase, std::ostream* out) { *out << modeCase.name; }

class Modes : public ScannerTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(Modes, AreReportedAsConfigured) {
  const auto scanner = Plug(Memory(""), GetParam().options);
  ASSERT_EQ(VTX5_OpenPort(kPort), 0);
  // The case of 255 matters because a mode shares its return value with the status codes: read as
  // a signed byte, 0xFF would come out as -1 and look like a communication error.
  EXPECT_EQ(VTX5_QueryTextMode(), GetParam().textMode);
  EXPECT_EQ(VTX5_QueryTrailerMode(), GetParam().trailerMode);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, Modes,
    testing::Values(ModeCase{"Defaults", {}, 1, 0},
                    ModeCase{"TrailerWithoutText", {"--text-mode", "0", "--trailer-mode", "1"}, 0, 1},
                    ModeCase{"LargestValues", {"--text-mode", "255", "--trailer-mode", "255"}, 255, 255}),
    [](const testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

class Listing : public ScannerTest, public testing::WithParamInterface<int> {};

// Compares a whole listing with the file behind it, with and without the record trailer.
TEST_P(Listing, ReadsEveryStoredBarcodeByteForByte) {
  const int trailerMode = GetParam();
  // The s suffix keeps the zero byte in X\0Y; without it the string would end after the X. The
  // last entry is an empty barcode.
  const std::vector<std::string> barcodes{"4006381333931", "A\tB", "X\0Y"s, std::string(2499, 'Z'), ""};
  // The doubled backslashes put the two characters \t and \0 into the file, and the simulator
  // turns them into single bytes. The final \n\n ends the long line and then an empty one, which
  // counts as a barcode: five in all.
  const auto scanner = Plug(Memory("4006381333931\nA\\tB\nX\\0Y\n" + std::string(2499, 'Z') + "\n\n"),
                            {"--trailer-mode", std::to_string(trailerMode)});
  ASSERT_EQ(VTX5_OpenPort(kPort), 0);

  ASSERT_EQ(VTX5_CountStoredBarcodes(), static_cast<std::int32_t>(barcodes.size()));
  // A status request between the count and the reads checks that another exchange does not disturb
  // the listing.
  Bytes status(vtx5::kStatusSize, 0);
  EXPECT_EQ(VTX5_QueryDeviceStatus(status.data()), 0);
  // With trailer mode 1 a record carries extra bytes after the barcode, which must be left out of
  // the comparison.
  const std::size_t trailer = trailerMode == 1 ? vtx5::kRecordTrailerSize : 0;
  for (std::size_t i = 0; i < barcodes.size(); ++i) {
    SCOPED_TRACE("record " + std::to_string(i));
    const Record record = ReadRecord(static_cast<std::int32_t>(i));
    // Two bytes come before the barcode: 4006381333931 has 13 characters, so its record is 15
    // bytes long without a trailer. This is an ASSERT because the slice below needs a record of at
    // least that size.
    ASSERT_EQ(record.length, static_cast<std::int32_t>(2 + barcodes[i].size() + trailer));
    EXPECT_EQ(Bytes(record.bytes.begin() + 2, record.bytes.end() - static_cast<std::ptrdiff_t>(trailer)),
              BytesOf(barcodes[i]));
  }
  // Zero marks the end of the list and cannot be confused with an empty barcode, whose record
  // still has its two leading bytes.
  EXPECT_EQ(ReadRecord(static_cast<std::int32_t>(barcodes.size())).length, 0) << "index past the last record";
}

INSTANTIATE_TEST_SUITE_P(TrailerModes, Listing, testing::Values(0, 1));

// The parameter is the buffer size given to the library, each one smaller than the record.
class RecordLongerThanBuffer : public ScannerTest, public testing::WithParamInterface<std::int32_t> {};

TEST_P(RecordLongerThanBuffer, IsCutAtTheBufferAndReportsItsTrueLength) {
  // Filled with a repeating A to Z rather than one letter, so that bytes copied from a wrong
  // offset are noticed: index 25 is Z and 26 is A again.
  std::string barcode(vtx5::kMaxBarcodeSize, ' ');
  for (std::size_t i = 0; i < barcode.size(); ++i) {
    barcode[i] = static_cast<char>('A' + i % 26);
  }
  // The content has no line end, so this also shows that an unfinished last line counts as a
  // record.
  const auto scanner = Plug(Memory(barcode), {"--trailer-mode", "1"});
  ASSERT_EQ(VTX5_OpenPort(kPort), 0);

  const std::int32_t size = GetParam();
  // Spare bytes behind the size told to the library. They keep the filler 0xEE unless something is
  // written past the limit.
  constexpr std::size_t kGuard = 64;
  Bytes buffer(static_cast<std::size_t>(size) + kGuard, 0xEE);
  EXPECT_EQ(VTX5_ReadBarcodeRecord(buffer.data(), 0, size), 2505);
  const auto end = buffer.begin() + size;
  // With size 100 the buffer holds the two leading bytes and 98 characters of the barcode. With
  // size 1 there is no barcode byte to compare, and only the returned length and the guard are
  // checked.
  if (size > 2) {
    EXPECT_EQ(std::string(buffer.begin() + 2, end), barcode.substr(0, static_cast<std::size_t>(size) - 2));
  }
  EXPECT_TRUE(std::all_of(end, buffer.end(), [](std::uint8_t byte) { return byte == 0xEE; }))
      << "bytes past the given size were written";
}

INSTANTIATE_TEST_SUITE_P(Sizes, RecordLongerThanBuffer, testing::Values(2501, 100, 1));

// The file has to remain, with size 0, and both the count and a read of index 0 must then report
// an empty memory rather than an error.
TEST_F(ScannerTest, ClearingEmptiesTheMemoryFileInPlace) {
  const std::filesystem::path memory = Memory("A\nB\n");
  const auto scanner = Plug(memory);
  ASSERT_EQ(VTX5_OpenPort(kPort), 0);
  ASSERT_EQ(VTX5_CountStoredBarcodes(), 2);

  EXPECT_EQ(VTX5_ClearStoredBarcodes(), 0);
  ASSERT_TRUE(std::filesystem::exists(memory));
  EXPECT_EQ(std::filesystem::file_size(memory), 0u);
  EXPECT_EQ(VTX5_CountStoredBarcodes(), 0);
  EXPECT_EQ(ReadRecord(0).length, 0);
}

TEST_F(ScannerTest, AnAppendedLineIsANewScan) {
  const auto scanner = Plug(Memory("A\n"));
  ASSERT_EQ(VTX5_OpenPort(kPort), 0);
  ASSERT_EQ(VTX5_CountStoredBarcodes(), 1);

  // Appending while the simulator runs stands for a scan: the earlier barcode keeps index 0 and
  // the new one gets index 1.
  folder_.Write("memory.txt", "4006381333931\n", std::ios::app);
  EXPECT_EQ(VTX5_CountStoredBarcodes(), 2);
  const Record record = ReadRecord(1);
  EXPECT_EQ(Bytes(record.bytes.begin() + 2, record.bytes.end()), BytesOf("4006381333931"));
}

struct MemoryChange {
  std::string name;
  // Changes memory.txt in the folder, which held "A\n" at the last request.
  std::function<void(const TemporaryFolder&)> change;
  // What the scanner must list after the change, in this order.
  std::vector<std::string> barcodes;
};

void PrintTo(const MemoryChange& change, std::ostream* out) { *out << change.name; }

class ChangedMemory : public ScannerTest, public testing::WithParamInterface<MemoryChange> {};

// The simulator keeps what it read until the file changes; a change made
// right after a request, within one tick of the file system's clock, still
// reaches the next one.
TEST_P(ChangedMemory, IsSeenAtTheNextRequest) {
  const auto scanner = Plug(Memory("A\n"));
  ASSERT_EQ(VTX5_OpenPort(kPort), 0);
  ASSERT_EQ(VTX5_CountStoredBarcodes(), 1);

  // No pause before or after the change: the next count has to see it even if the file's time
  // stamp did not move.
  GetParam().change(folder_);

  ASSERT_EQ(VTX5_CountStoredBarcodes(), static_cast<std::int32_t>(GetParam().barcodes.size()));
  for (std::size_t i = 0; i < GetParam().barcodes.size(); ++i) {
    const Record record = ReadRecord(static_cast<std::int32_t>(i));
    EXPECT_EQ(Bytes(record.bytes.begin() + 2, record.bytes.end()), BytesOf(GetParam().barcodes[i]));
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedMemory,
                         testing::Values(MemoryChange{"RewrittenAtTheSameSize",
                                                      [](const TemporaryFolder& folder) {
                                                        // Two bytes like the "A\n" before it, so the file
                                                        // size gives no hint that the content changed.
                                                        folder.Write("memory.txt", "B\n");
                                                      },
                                                      {"B"}},
                                         MemoryChange{"ReplacedByRenaming",
                                                      [](const TemporaryFolder& folder) {
                                                        // The new content is written under another name and
                                                        // moved over the old file, so the path leads to a
                                                        // different file from one moment to the next.
                                                        folder.Write("next.txt", "C\nD\n");
                                                        std::filesystem::rename(folder.path() / "next.txt",
                                                                                folder.path() / "memory.txt");
                                                      },
                                                      {"C", "D"}},
                                         MemoryChange{"Removed",
                                                      [](const TemporaryFolder& folder) {
                                                        // A missing memory file counts as an empty one and
                                                        // gives 0, unlike an unreadable one, which gives -9
                                                        // in the Fault cases.
                                                        std::filesystem::remove(folder.path() / "memory.txt");
                                                      },
                                                      {}}),
                         [](const testing::TestParamInfo<MemoryChange>& info) { return info.param.name; });

// The bytes of one exchange on the line: the request and its answer.
std::size_t ExchangeBytes(vtx5::Command command, std::size_t requestPayload, std::size_t answerPayload) {
  // Only the sizes matter here, so the sequence number 0 and payloads of zero bytes are enough.
  const auto code = static_cast<std::uint8_t>(command);
  return vtx5::EncodeFrame({0, code, Bytes(requestPayload)}).size() +
         vtx5::EncodeFrame({0, static_cast<std::uint8_t>(code | vtx5::kAnswerBit), Bytes(answerPayload)})
             .size();
}

// At 1,200 baud a byte takes 8.3 ms: the count and one record can come no
// sooner than the line carries their requests and answers. The answers are
// the same as without pacing.
TEST_F(ScannerTest, APacedLineAnswersNoSoonerThanItWouldCarryTheBytes) {
  const auto scanner = Plug(Memory("4006381333931\n"), {"--baud", "1200"});
  ASSERT_EQ(VTX5_OpenPort(kPort), 0);
  // The answers are counted with one byte ahead of their data: four more for the count, and for
  // the record its two leading bytes and the 13 characters of the barcode.
  const std::size_t lineBytes = ExchangeBytes(vtx5::Command::kCount, 0, 1 + 4) +
                                ExchangeBytes(vtx5::Command::kReadRecord, vtx5::kRecordIndexSize, 1 + 2 + 13);
  // Started after the opening, so that time spent there cannot hide an answer that came too early.
  const auto started = std::chrono::steady_clock::now();

  EXPECT_EQ(VTX5_CountStoredBarcodes(), 1);
  const Record record = ReadRecord(0);

  const auto elapsed = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(Bytes(record.bytes.begin() + 2, record.bytes.end()), BytesOf("4006381333931"));
  // Ten bits on the line per byte, eight of data with a start and a stop bit. For example, 60
  // bytes take 60 * 10 * 1,000,000 / 1200 = 500,000 microseconds. Multiplying first keeps the
  // integer division exact to the microsecond. Only a lower bound is checked, since a busy machine
  // may be slower.
  EXPECT_GE(elapsed, std::chrono::microseconds(lineBytes * 10 * 1'000'000 / 1200));
}

// One library call with its arguments bound, so that different calls can be run from a list and
// told apart by name.
struct Operation {
  std::string name;
  std::function<std::int32_t()> call;
};

// The calls that need an open connection, each with usable arguments: a failure then comes from
// the connection and not from a refused argument.
std::vector<Operation> ConnectionOperations() {
  return {
      {"Count", [] { return VTX5_CountStoredBarcodes(); }},
      {"Status",
       [] {
         Bytes status(vtx5::kStatusSize);
         return VTX5_QueryDeviceStatus(status.data());
       }},
      {"Identity",
       [] {
         Bytes identity(vtx5::kIdentitySize);
         return VTX5_ReadDeviceIdentity(identity.data(), static_cast<std::int32_t>(identity.size()));
       }},
      {"TextMode", [] { return VTX5_QueryTextMode(); }},
      {"TrailerMode", [] { return VTX5_QueryTrailerMode(); }},
      {"Record", [] { return ReadRecord(0).length; }},
      {"Clear", [] { return VTX5_ClearStoredBarcodes(); }},
  };
}

TEST_F(ScannerTest, WithoutAConnectionEveryOperationIsACommunicationError) {
  const std::filesystem::path memory = Memory("A\n");
  // The scanner is plugged in throughout, so the errors below can only come from the port not
  // being open.
  const auto scanner = Plug(memory);
  const auto expectAllFail = [](const std::string& when) {
    for (const Operation& operation : ConnectionOperations()) {
      EXPECT_EQ(operation.call(), -1) << operation.name << " " << when;
    }
  };
  expectAllFail("before any opening");
  ASSERT_EQ(VTX5_OpenPort(kPort), 0);
  EXPECT_EQ(VTX5_ClosePort(kPort), 0);
  expectAllFail("after closing");
  EXPECT_EQ(VTX5_ClosePort(kPort), -1) << "closing a port that is not open";
  // The list includes the clearing call, so the two bytes of "A\n" show that it did not reach the
  // scanner.
  EXPECT_EQ(std::filesystem::file_size(memory), 2u) << "nothing was cleared";
}

void PrintTo(const Operation& operation, std::ostream* out) { *out << operation.name; }

class BadArgument : public ScannerTest, public testing::WithParamInterface<Operation> {};

TEST_P(BadArgument, IsRefusedBeforeAnythingIsSent) {
  // The simulator damages its first answer, whichever request that belongs to. If the refused call
  // had sent one, the count would receive the second answer and return 1 instead of -7.
  const auto scanner = Plug(Memory("A\n"), {"--corrupt-checksum", "1"});
  ASSERT_EQ(VTX5_OpenPort(kPort), 0);
  EXPECT_EQ(GetParam().call(), -2);
  // The first answer is damaged on purpose: it shows whether a request went out.
  EXPECT_EQ(VTX5_CountStoredBarcodes(), -7);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, BadArgument,
    testing::Values(Operation{"StatusWithoutBuffer", [] { return VTX5_QueryDeviceStatus(nullptr); }},
                    Operation{"IdentityWithoutBuffer", [] { return VTX5_ReadDeviceIdentity(nullptr, 9); }},
                    Operation{"IdentityBufferTooSmall",
                              [] {
                                // One of the calls with a real buffer: the pointer is fine and the
                                // size of 8 is what gets refused.
                                Bytes identity(8);
                                return VTX5_ReadDeviceIdentity(identity.data(), 8);
                              }},
                    Operation{"RecordWithoutBuffer", [] { return VTX5_ReadBarcodeRecord(nullptr, 0, 2501); }},
                    Operation{"RecordBufferOfSizeZero",
                              [] {
                                Bytes record(1);
                                return VTX5_ReadBarcodeRecord(record.data(), 0, 0);
                              }},
                    Operation{"RecordNegativeIndex",
                              [] {
                                Bytes record(2501);
                                return VTX5_ReadBarcodeRecord(record.data(), -1, 2501);
                              }},
                    Operation{"TimeoutZero", [] { return VTX5_SetTimeout(0); }},
                    Operation{"TimeoutNegative", [] { return VTX5_SetTimeout(-1); }},
                    Operation{"UnknownLinkMode", [] { return VTX5_ConfigureLink(4); }}),
    [](const testing::TestParamInfo<Operation>& info) { return info.param.name; });

TEST_F(ScannerTest, ConfiguringTheLinkKeepsTheConnectionWorking) {
  const auto scanner = Plug(Memory("A\n"));
  ASSERT_EQ(VTX5_OpenPort(kPort), 0);
  // Mode 3 is accepted and mode 4 is refused in the BadArgument cases. Both settings are changed
  // while the port is open, and the count then has to work without reopening.
  EXPECT_EQ(VTX5_ConfigureLink(3), 0);
  EXPECT_EQ(VTX5_SetTimeout(1000), 0);
  EXPECT_EQ(VTX5_CountStoredBarcodes(), 1);
}

// Names the library calls as plain values, so that a fault case can be written as a table of
// steps.
enum class Call { kProbe, kOpen, kCount, kIdentity, kRecord, kClear };

// One call and its exact result: a status, a count, or for kRecord a length.
struct Step {
  Call call;
  std::int32_t expected;
};

// A simulator set up to fail and the calls made on it, in order. The order matters, because the
// options count the simulator's answers.
struct FaultCase {
  std::string name;
  std::vector<std::string> options;
  std::vector<Step> steps;
  std::int32_t timeout = kTimeout;
  // Gives the simulator a folder as its memory file, which exists but cannot be read as a file.
  bool memoryIsFolder = false;
};

void PrintTo(const FaultCase& faultCase, std::ostream* out) { *out << faultCase.name; }

// Runs one step on port 201. kRecord reads index 0, so the barcode A gives 3, its one character
// and the two leading bytes.
std::int32_t Perform(Call call) {
  switch (call) {
    case Call::kProbe:
      return VTX5_ProbePort(kPort);
    case Call::kOpen:
      return VTX5_OpenPort(kPort);
    case Call::kCount:
      return VTX5_CountStoredBarcodes();
    case Call::kIdentity: {
      Bytes identity(vtx5::kIdentitySize);
      return VTX5_ReadDeviceIdentity(identity.data(), static_cast<std::int32_t>(identity.size()));
    }
    case Call::kRecord:
      return ReadRecord(0).length;
    case Call::kClear:
      return VTX5_ClearStoredBarcodes();
  }
  // Each enumerator returns inside the switch; this line ends the function for a value outside the
  // enumeration.
  return 0;
}

class Fault : public ScannerTest, public testing::WithParamInterface<FaultCase> {};

// The steps after a failed one run on the same connection, without reopening, and so show whether
// the damaged exchange left anything behind.
TEST_P(Fault, GivesItsStatusCodeAndTheLinkRecovers) {
  const FaultCase& fault = GetParam();
  const auto scanner = Plug(fault.memoryIsFolder ? folder_.path() : Memory("A\nB\n"), fault.options);
  // Replaces the time-out from SetUp(), which a silent scanner would make the test wait out at
  // each request.
  VTX5_SetTimeout(fault.timeout);
  for (std::size_t i = 0; i < fault.steps.size(); ++i) {
    // EXPECT rather than ASSERT, so that the remaining steps still run and report after a
    // mismatch.
    EXPECT_EQ(Perform(fault.steps[i].call), fault.steps[i].expected) << "step " << i;
  }
}

// The numbers after --corrupt-checksum and --wrong-byte select an answer. In ChecksumOfRecord the
// count takes the first, the identity the second and the record the third, which gives -7; the
// repeated read gets the fourth and returns 3. Opening uses up no answer, which is also why it
// succeeds on a silent scanner. A probe does use one, but reports the damage as 0, no scanner
// found. With unreadable memory the identity still works, as it does not depend on the file.
INSTANTIATE_TEST_SUITE_P(
    Options, Fault,
    testing::Values(
        FaultCase{"Silent",
                  {"--silent"},
                  {{Call::kProbe, 0}, {Call::kOpen, 0}, {Call::kCount, -1}, {Call::kRecord, -1}},
                  kShortTimeout},
        FaultCase{"ChecksumOfFirstAnswer",
                  {"--corrupt-checksum", "1"},
                  {{Call::kOpen, 0}, {Call::kCount, -7}, {Call::kCount, 2}}},
        FaultCase{"ChecksumOfProbe", {"--corrupt-checksum", "1"}, {{Call::kProbe, 0}, {Call::kProbe, 1}}},
        FaultCase{"ChecksumOfRecord",
                  {"--corrupt-checksum", "3"},
                  {{Call::kOpen, 0},
                   {Call::kCount, 2},
                   {Call::kIdentity, 0},
                   {Call::kRecord, -7},
                   {Call::kRecord, 3}}},
        FaultCase{
            "WrongByteOfSecondAnswer",
            {"--wrong-byte", "2"},
            {{Call::kOpen, 0}, {Call::kCount, 2}, {Call::kCount, -8}, {Call::kClear, 0}, {Call::kCount, 0}}},
        FaultCase{"WrongByteOfProbe", {"--wrong-byte", "1"}, {{Call::kProbe, 0}, {Call::kProbe, 1}}},
        FaultCase{"MemoryUnreadable",
                  {},
                  {{Call::kOpen, 0},
                   {Call::kCount, -9},
                   {Call::kRecord, -9},
                   {Call::kClear, -9},
                   {Call::kIdentity, 0}},
                  kTimeout,
                  true}),
    [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

TEST_F(ScannerTest, AScannerVanishingMidListingIsACommunicationError) {
  // The two answers allowed here are records: the count before them does not use one up, and the
  // third read meets the hang-up.
  const auto scanner = Plug(Memory("A\nB\nC\nD\n"), {"--hang-up-after", "2"});
  ASSERT_EQ(VTX5_OpenPort(kPort), 0);
  ASSERT_EQ(VTX5_CountStoredBarcodes(), 4);
  EXPECT_EQ(ReadRecord(0).length, 3);
  EXPECT_EQ(ReadRecord(1).length, 3);

  EXPECT_EQ(ReadRecord(2).length, -1);
  // symlink_status looks at the link itself. A plain exists(path) would follow it and also call a
  // link left dangling absent.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(scanner->link())));
  EXPECT_EQ(scanner->WaitForExit(10s), 0);
  EXPECT_EQ(VTX5_CountStoredBarcodes(), -1);
  // The library still holds the port although the device is gone, so closing succeeds once; the
  // opening after it fails because the link has vanished.
  EXPECT_EQ(VTX5_ClosePort(kPort), 0);
  EXPECT_NE(VTX5_OpenPort(kPort), 0);
  EXPECT_EQ(VTX5_ProbePort(kPort), 0);
}

// Unplugging leaves the program's connection open; the scanner plugged in
// again on the same port must still be found and opened.
TEST_F(ScannerTest, AScannerPluggedInAgainIsFoundOnItsOpenPort) {
  auto scanner = Plug(Memory("A\n"));
  ASSERT_EQ(VTX5_OpenPort(kPort), 0);
  ASSERT_EQ(VTX5_CountStoredBarcodes(), 1);
  // Needed before the next line, which would otherwise start the new simulator on the same link
  // before the assignment destroys the old one.
  scanner->Stop();
  scanner = Plug(Memory("A\nB\n"));

  // The port is not closed first: both the probe and the opening have to get past the dead
  // connection that is still held.
  EXPECT_EQ(VTX5_ProbePort(kPort), 1);
  ASSERT_EQ(VTX5_OpenPort(kPort), 0);
  EXPECT_EQ(VTX5_CountStoredBarcodes(), 2);
}

TEST_F(ScannerTest, OpeningAPortReleasesTheEarlierConnection) {
  // One barcode against three, so that each count below tells which scanner answered it.
  const auto first = Plug(Memory("A\n", "first.txt"), {}, "ttyACM0");
  const auto second = Plug(Memory("A\nB\nC\n", "second.txt"), {}, "ttyACM1");
  ASSERT_EQ(VTX5_OpenPort(kPort), 0);
  EXPECT_EQ(VTX5_CountStoredBarcodes(), 1);
  EXPECT_EQ(VTX5_ProbePort(kSecondPort), 1) << "probing another port leaves the open one alone";
  EXPECT_EQ(VTX5_CountStoredBarcodes(), 1);

  ASSERT_EQ(VTX5_OpenPort(kSecondPort), 0);
  EXPECT_EQ(VTX5_CountStoredBarcodes(), 3);
  // Closing a port that is no longer the open one is refused and must leave the current connection
  // alone, as the next count shows.
  EXPECT_EQ(VTX5_ClosePort(kPort), -1) << "the first port is no longer open";
  EXPECT_EQ(VTX5_CountStoredBarcodes(), 3);

  EXPECT_NE(VTX5_OpenPort(kPort + 2), 0) << "no scanner on ttyACM2";
  EXPECT_EQ(VTX5_CountStoredBarcodes(), -1) << "a failed opening leaves no connection";
}

struct NodeCase {
  std::string name;
  // Puts something other than a scanner at the path of port 201, or nothing at all.
  std::function<void(const std::filesystem::path&)> make;
};

void PrintTo(const NodeCase& nodeCase, std::ostream* out) { *out << nodeCase.name; }

class NoScannerNode : public ScannerTest, public testing::WithParamInterface<NodeCase> {};

TEST_P(NoScannerNode, IsNeitherProbedNorOpened) {
  // No simulator runs in this test; what make leaves at the path is the whole device.
  GetParam().make(folder_.path() / "ttyACM0");
  EXPECT_EQ(VTX5_ProbePort(kPort), 0);
  EXPECT_NE(VTX5_OpenPort(kPort), 0);
  EXPECT_EQ(VTX5_CountStoredBarcodes(), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, NoScannerNode,
    testing::Values(
        NodeCase{"Missing", [](const std::filesystem::path&) {}},
        NodeCase{"RegularFile", [](const std::filesystem::path& node) { std::ofstream(node) << "KVR"; }},
        NodeCase{"Folder",
                 [](const std::filesystem::path& node) { std::filesystem::create_directory(node); }},
        NodeCase{"DanglingLink",
                 [](const std::filesystem::path& node) {
                   // The target does not exist, as after a terminal has gone and its link was left
                   // behind.
                   std::filesystem::create_symlink("/dev/pts/no-such-terminal", node);
                 }}),
    [](const testing::TestParamInfo<NodeCase>& info) { return info.param.name; });

TEST_F(ScannerTest, PortNumbersWithoutANodeAreBadArguments) {
  EXPECT_EQ(VTX5_OpenPort(0), -2);
  EXPECT_EQ(VTX5_OpenPort(-5), -2);
  // A probe answers just whether a scanner was found, so a bad port number gives 0 here and not
  // -2.
  EXPECT_EQ(VTX5_ProbePort(0), 0);
}

// Counts the entries of /proc/self/fd. The iterator's own descriptor is among them, in each call
// alike, so two results can be compared.
std::size_t OpenDescriptors() {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                std::filesystem::directory_iterator()));
}

TEST_F(ScannerTest, RepeatedProbesAndOpeningsLeakNoDescriptors) {
  const auto scanner = Plug(Memory("A\n"));
  // Taken after plugging, because the simulator object holds descriptors of its own until the end
  // of the test.
  const std::size_t before = OpenDescriptors();
  for (int round = 0; round < 20; ++round) {
    ASSERT_EQ(VTX5_ProbePort(kPort), 1) << "round " << round;
    ASSERT_EQ(VTX5_ProbePort(kSecondPort), 0);
    ASSERT_NE(VTX5_OpenPort(kSecondPort), 0);
    ASSERT_EQ(VTX5_OpenPort(kPort), 0);
    // Opening the port that is already open must give up the earlier descriptor, since a single
    // close follows. One leaked per round would leave the final count 20 too high.
    ASSERT_EQ(VTX5_OpenPort(kPort), 0) << "opening the open port again";
    ASSERT_EQ(VTX5_CountStoredBarcodes(), 1);
    ASSERT_EQ(VTX5_ClosePort(kPort), 0);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

// A device on a real pseudo-terminal that reacts to the first request it
// receives with an endless stream of its own making.
class MisbehavingDevice {
 public:
  // Called with the request; returns the next bytes to send, again and again.
  using Stream = std::function<Bytes(const vtx5::Frame& request, std::size_t round)>;

  // Prepares the terminal fully before the link appears and starts the thread last, when the
  // members that Run() uses are set.
  MisbehavingDevice(std::filesystem::path link, Stream stream, std::chrono::milliseconds pause)
      : link_(std::move(link)), stream_(std::move(stream)), pause_(pause) {
    // Non-blocking, so that a read or write after poll() cannot hang the thread and keep the
    // destructor waiting.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    const std::string slaveName = ptsname(master_);
    // Kept open for the life of the device. Without an open slave side Linux reports a hang-up on
    // the master, before the library has opened the port and after it has closed it.
    slave_ = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios settings{};
    if (slave_ < 0 || tcgetattr(slave_, &settings) != 0) {
      throw std::runtime_error("no slave");
    }
    // Raw mode switches off echo and line editing, which would send requests back and alter binary
    // bytes.
    cfmakeraw(&settings);
    tcsetattr(slave_, TCSANOW, &settings);
    std::filesystem::create_symlink(slaveName, link_);
    thread_ = std::thread([this] { Run(); });
  }
  MisbehavingDevice(const MisbehavingDevice&) = delete;
  MisbehavingDevice& operator=(const MisbehavingDevice&) = delete;
  // The thread looks at stop_ at least every 20 ms or after its pause, so the join is short. It
  // must come before the descriptors are closed, as the thread still uses the master.
  ~MisbehavingDevice() {
    stop_ = true;
    thread_.join();
    std::filesystem::remove(link_);
    ::close(slave_);
    ::close(master_);
  }

 private:
  // Runs in two phases on the thread: collect bytes until one complete request is decoded, then
  // send what stream_ returns until told to stop. Later requests are not read.
  void Run() {
    vtx5::FrameDecoder decoder;
    std::optional<vtx5::Frame> request;
    while (!stop_ && !request) {
      pollfd entry{master_, POLLIN, 0};
      // The wait is limited to 20 ms so that stop_ is noticed even when no request ever comes.
      if (poll(&entry, 1, 20) <= 0) {
        continue;
      }
      std::array<std::uint8_t, 256> chunk{};
      const ssize_t received = ::read(master_, chunk.data(), chunk.size());
      // A failed read returns -1 and skips the loop; bytes after the first complete frame are
      // dropped.
      for (ssize_t i = 0; i < received && !request; ++i) {
        if (decoder.Feed(chunk[static_cast<std::size_t>(i)]) == vtx5::FrameDecoder::Result::kComplete) {
          request = decoder.frame();
        }
      }
    }
    // If the device was stopped before a request came, stop_ is still set here, and the empty
    // optional is not dereferenced.
    for (std::size_t round = 0; !stop_; ++round) {
      const Bytes bytes = stream_(*request, round);
      // Sends the bytes in as many pieces as the terminal accepts. When the library stops reading
      // and the terminal fills up, poll() runs into its 20 ms and the loop checks stop_ again.
      for (std::size_t sent = 0; sent < bytes.size() && !stop_;) {
        pollfd entry{master_, POLLOUT, 0};
        if (poll(&entry, 1, 20) <= 0) {
          continue;
        }
        const ssize_t written = ::write(master_, bytes.data() + sent, bytes.size() - sent);
        // A failed write adds nothing, so the same bytes are tried again.
        sent += written > 0 ? static_cast<std::size_t>(written) : 0;
      }
      if (pause_ > 0ms) {
        // poll() ignores a negative descriptor, which makes this a plain sleep of pause_
        // milliseconds.
        pollfd none{-1, 0, 0};
        poll(&none, 1, static_cast<int>(pause_.count()));
      }
    }
  }

  std::filesystem::path link_;
  Stream stream_;
  std::chrono::milliseconds pause_;
  int master_ = -1;
  int slave_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The command byte an answer to this request carries: the request's own with the answer bit set.
std::uint8_t AnswerTo(const vtx5::Frame& request) {
  return static_cast<std::uint8_t>(request.command | vtx5::kAnswerBit);
}

struct MisbehaviourCase {
  std::string name;
  MisbehavingDevice::Stream stream;
  std::chrono::milliseconds pause;
  // Of a count; a probe always finds no scanner.
  std::int32_t expected;
};

void PrintTo(const MisbehaviourCase& misbehaviour, std::ostream* out) { *out << misbehaviour.name; }

class Misbehaviour : public ScannerTest,
                     public testing::WithParamInterface<std::tuple<MisbehaviourCase, bool>> {};

// Each stream is run once against a probe and once against a count. No time is measured: an
// exchange without a limit of its own would simply never return.
TEST_P(Misbehaviour, EndsTheExchangeWithinItsBounds) {
  const auto& [misbehaviour, probe] = GetParam();
  const MisbehavingDevice device(folder_.path() / "ttyACM0", misbehaviour.stream, misbehaviour.pause);
  VTX5_SetTimeout(kShortTimeout);
  if (probe) {
    EXPECT_EQ(VTX5_ProbePort(kPort), 0);
  } else {
    // Opening succeeds although the device is broken, since the stream starts only with the first
    // request.
    ASSERT_EQ(VTX5_OpenPort(kPort), 0);
    EXPECT_EQ(VTX5_CountStoredBarcodes(), misbehaviour.expected);
  }
}

// The two cases with -8 end on bytes that cannot belong to an answer; the two with -1 look
// acceptable so far and have to be ended by the time-out.
INSTANTIATE_TEST_SUITE_P(
    Devices, Misbehaviour,
    testing::Combine(
        testing::Values(
            MisbehaviourCase{"FloodOfGarbage",
                             [](const vtx5::Frame&, std::size_t) { return Bytes(512, 'A'); }, 0ms, -8},
            MisbehaviourCase{"AnswerLongerThanAnyFrame",
                             [](const vtx5::Frame& request, std::size_t round) {
                               // The start of a matching answer with both bytes after the command
                               // at their maximum, followed by zeros without end. The library has
                               // to give up instead of collecting them.
                               return round == 0
                                          ? Bytes{vtx5::kStx, request.sequence, AnswerTo(request), 0xFF, 0xFF}
                                          : Bytes(512, 0x00);
                             },
                             0ms, -8},
            MisbehaviourCase{"FloodOfAnswersToOtherRequests",
                             [](const vtx5::Frame& request, std::size_t) {
                               // Well-formed answers whose sequence number is one too high, with
                               // the cast wrapping 255 to 0. They must be passed over, and their
                               // steady arrival must not extend the wait.
                               return vtx5::EncodeFrame({static_cast<std::uint8_t>(request.sequence + 1),
                                                         AnswerTo(request),
                                                         {0x00, 0x00, 0x00, 0x00, 0x01}});
                             },
                             0ms, -1},
            MisbehaviourCase{"TrickleThatNeverEnds",
                             [](const vtx5::Frame& request, std::size_t round) {
                               // After the header one byte follows every 20 ms, about 15 within
                               // the 300 ms. A time-out that started again with each byte would
                               // never expire, so the limit has to cover the whole exchange.
                               return round == 0
                                          ? Bytes{vtx5::kStx, request.sequence, AnswerTo(request), 0x10, 0x00}
                                          : Bytes{0x00};
                             },
                             20ms, -1}),
        testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<MisbehaviourCase, bool>>& info) {
      // Joins both parameters, as in FloodOfGarbageProbe and FloodOfGarbageCount, because test
      // names must be unique within the suite.
      return std::get<0>(info.param).name + (std::get<1>(info.param) ? "Probe" : "Count");
    });

}  // namespace
