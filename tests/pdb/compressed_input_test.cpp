// Tests of the decompression layer: whole data through odd read sizes, the
// bytes that come with the end of a stream, and truncated or corrupt data.
#include "pdb/compressed_input.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/pdb/file_fixtures.h"

namespace pelorvaine {
namespace {

using testing::TempDir;

// The lines run from 26 to 28 bytes, 11,090 in all, so a 4096-byte buffer needs three reads (4096,
// 4096, 2898) while a buffer of 1 << 20 takes everything at once.
std::string SampleText() {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "line " + std::to_string(i) + " of the sample text\n";
  return text;
}

// Reads everything in pieces of `piece` bytes; returns the text and the
// final status.
std::string ReadAll(CompressedInput& input, std::size_t piece, InputStatus* last) {
  std::string text;
  std::string buffer(piece, '\0');
  for (;;) {
    const std::size_t count = input.Read(buffer.data(), piece);
    // Append before looking at the status: a read may return its last bytes together with kEnd,
    // and testing first would drop them. A count of 0 also ends the loop, so a reader that makes
    // no progress cannot hang the test.
    text.append(buffer.data(), count);
    if (count == 0 || input.status() != InputStatus::kOk) break;
  }
  *last = input.status();
  return text;
}

enum class Kind { kGzip, kBzip2 };

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Kind;
// without it, parameters print as raw bytes.
void PrintTo(Kind kind, std::ostream* out) { *out << (kind == Kind::kGzip ? "gzip" : "bzip2"); }

std::unique_ptr<CompressedInput> Open(Kind kind, const std::string& path) {
  return kind == Kind::kGzip ? CompressedInput::OpenGzip(path.c_str())
                             : CompressedInput::OpenBzip2(path.c_str());
}

std::string Compress(Kind kind, const std::string& text) {
  return kind == Kind::kGzip ? testing::GzipBytes(text) : testing::Bzip2Bytes(text);
}

class CompressedInputTest : public ::testing::TestWithParam<Kind> {};

TEST_P(CompressedInputTest, ReadsEveryByteWhateverThePieceSize) {
  TempDir dir;
  const std::string text = SampleText();
  const std::string path = dir.File("sample");
  testing::WritePlain(path, Compress(GetParam(), text));
  for (std::size_t piece : {1u, 34u, 81u, 4096u, 1u << 20}) {
    // ReadAll drains the stream, so each piece size needs a newly opened input.
    auto input = Open(GetParam(), path);
    ASSERT_NE(input, nullptr);
    InputStatus last = InputStatus::kOk;
    EXPECT_EQ(ReadAll(*input, piece, &last), text) << "piece " << piece;
    EXPECT_EQ(last, InputStatus::kEnd);
    EXPECT_STREQ(input->errorText(), "");
    EXPECT_TRUE(input->Close());
  }
}

TEST_P(CompressedInputTest, TruncatedDataEndInAnError) {
  TempDir dir;
  const std::string text = SampleText();
  const std::string packed = Compress(GetParam(), text);
  const std::string path = dir.File("cut");
  // One byte short cuts into the gzip trailer, so even fully decoded text must not count as a
  // clean end. Twelve bytes reach barely past the 10-byte minimal gzip header. Opening must still
  // succeed in each case, with the error coming from the reads.
  for (std::size_t keep : {packed.size() - 1, packed.size() / 2, std::size_t{12}}) {
    testing::WritePlain(path, packed.substr(0, keep));
    auto input = Open(GetParam(), path);
    ASSERT_NE(input, nullptr);
    InputStatus last = InputStatus::kOk;
    const std::string got = ReadAll(*input, 81, &last);
    EXPECT_EQ(last, InputStatus::kError) << "kept " << keep << " bytes";
    EXPECT_STRNE(input->errorText(), "");
    // An empty result passes, since an early cut may yield no text. Output longer than the text
    // fails, because compare() stops at the end of the text.
    EXPECT_EQ(text.compare(0, got.size(), got), 0) << "what was read is a prefix of the text";
  }
}

TEST_P(CompressedInputTest, CorruptDataEndInAnError) {
  TempDir dir;
  std::string packed = Compress(GetParam(), SampleText());
  // XOR with a nonzero value changes each of the eight bytes for certain, starting a third of the
  // way in.
  for (std::size_t i = packed.size() / 3; i < packed.size() / 3 + 8; ++i) packed[i] ^= 0x5a;
  const std::string path = dir.File("corrupt");
  testing::WritePlain(path, packed);
  auto input = Open(GetParam(), path);
  ASSERT_NE(input, nullptr);
  InputStatus last = InputStatus::kOk;
  // The returned text is ignored: wrong bytes may come out before a checksum exposes the damage,
  // so only the final status is compared.
  ReadAll(*input, 81, &last);
  EXPECT_EQ(last, InputStatus::kError);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CompressedInputTest, ::testing::Values(Kind::kGzip, Kind::kBzip2),
                         [](const auto& info) {
                           return info.param == Kind::kGzip ? "Gzip" : "Bzip2";
                         });

TEST(CompressedInput, MissingFilesDoNotOpen) {
  EXPECT_EQ(CompressedInput::OpenGzip("/nonexistent/x.gz"), nullptr);
  EXPECT_EQ(CompressedInput::OpenBzip2("/nonexistent/x.bz2"), nullptr);
  // A default InputFile holds no stream, and attaching to it must give null as a failed open does.
  EXPECT_EQ(CompressedInput::AttachBzip2(InputFile()), nullptr);
}

TEST(CompressedInput, Bzip2ReadThatEndsTheStreamKeepsItsBytes) {
  // 3 records of 34 bytes: the read of the last one reports the end of the
  // stream in the same call.
  TempDir dir;
  // The reads cover bytes 0-33, 34-67 and 68-101. The third must return a full 34 along with kEnd,
  // and only the fourth returns 0.
  const std::string text(3 * 34, 'r');
  const std::string path = dir.File("records");
  testing::WritePlain(path, testing::Bzip2Bytes(text));
  auto input = CompressedInput::OpenBzip2(path.c_str());
  ASSERT_NE(input, nullptr);
  char record[34];
  EXPECT_EQ(input->Read(record, 34), 34u);
  EXPECT_EQ(input->Read(record, 34), 34u);
  EXPECT_EQ(input->Read(record, 34), 34u);
  EXPECT_EQ(input->status(), InputStatus::kEnd);
  EXPECT_EQ(input->Read(record, 34), 0u);
}

TEST(CompressedInput, Bzip2AfterATextHeaderOfTheSameStream) {
  TempDir dir;
  const std::string path = dir.File("header");
  testing::WritePlain(path, "header line\n" + testing::Bzip2Bytes("payload"));
  InputFile file = OpenInputFile(path.c_str());
  ASSERT_TRUE(file);
  char line[64];
  // fgets stops after the newline, but stdio may already have buffered compressed bytes behind it.
  // Decompression therefore has to continue from this same FILE*, not from its descriptor or a
  // reopened path.
  ASSERT_NE(std::fgets(line, sizeof line, file.get()), nullptr);
  EXPECT_STREQ(line, "header line\n");
  auto input = CompressedInput::AttachBzip2(std::move(file));
  ASSERT_NE(input, nullptr);
  InputStatus last = InputStatus::kOk;
  EXPECT_EQ(ReadAll(*input, 81, &last), "payload");
  EXPECT_EQ(last, InputStatus::kEnd);
}

TEST(CompressedInput, StandardInputIsNeverClosed) {
  {
    // The inner block destroys the InputFile before the checks below, so they see stdin after its
    // cleanup has run.
    InputFile in = OpenInputFile("-");
    EXPECT_EQ(in.get(), stdin);
  }
  // Still a usable stream: closing it would make this undefined.
  EXPECT_EQ(std::ferror(stdin), 0);
  EXPECT_NE(fileno(stdin), -1);
}

}  // namespace
}  // namespace pelorvaine
