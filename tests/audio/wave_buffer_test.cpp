/*
 * Tests for WaveBuffer, which takes sound out of RIFF/WAVE files either whole into memory or as a
 * stream, creates empty buffers, and resamples, narrows to 8 bits or soft-clips what it holds.
 * Each test builds the file bytes with the audiotest helpers, writes them through WriteFile and
 * opens them by path, or through an open FILE. A table of well-formed and damaged headers is
 * checked against both ParseHeader and Load. Refused loads and streams must leave the previous
 * samples, size and format exactly as they were. Their reasons are compared word for word with the
 * debug output caught by DebugCaptureScope.
 */
#include "audio/wave_buffer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>

#include "audio_test_files.h"
#include "platform/debug.h"
#include "platform/seal/seal.h"
#include "support/odd_files.h"
#include "support/test_support.h"

using namespace audiotest;

namespace {

// Each call gets its own temporary folder from the static counter, so the table loop can write
// "t.wav" again without touching a file an earlier case still holds. The stream is flushed and
// closed when out is destroyed at the return, before the caller opens the path.
std::string WriteFile(const std::string& name, const Bytes& bytes) {
  static int serial = 0;
  auto dir = vantrel::test::MakeTempDir("wave" + std::to_string(serial++));
  auto path = (dir / name).string();
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

// Byte i is (i * 7 + 3) mod 256, so the first byte is 3 and a shifted read shows up at once; for
// example byte 37 is 262 mod 256 = 6.
Bytes Ramp(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + 3);
  return b;
}

// size is what both ParseHeader and Load must report. channels and bits are compared only when
// size is above zero.
struct HeaderCase {
  const char* name;
  Bytes file;
  int32_t size;  // what ParseHeader reports; 0 = refused
  int channels;
  int bits;
};

std::vector<HeaderCase> HeaderCases() {
  std::vector<HeaderCase> cases;
  cases.push_back({"8-bit mono", Wave(1, 22050, 8, Ramp(100)), 100, 1, 8});
  cases.push_back({"16-bit stereo", Wave(2, 44100, 16, Ramp(400)), 400, 2, 16});
  cases.push_back({"16-bit mono", Wave(1, 11025, 16, Ramp(64)), 64, 1, 16});
  cases.push_back({"8-bit stereo", Wave(2, 8000, 8, Ramp(64)), 64, 2, 8});
  // Odd data keeps its pad byte, so 1001 data bytes are reported as 1002.
  cases.push_back({"odd data keeps its pad byte", Wave(1, 22050, 8, Ramp(1001)), 1002, 1, 8});
  {
    Bytes c;
    PutChunk(c, "LIST", Ramp(26));
    PutChunk(c, "fmt ", FmtBody(1, 22050, 8, 2));  // 18-byte format chunk
    PutChunk(c, "fact", Ramp(3));                  // odd extra chunk, padded
    PutChunk(c, "data", Ramp(50));
    cases.push_back({"extra and odd chunks skipped", Riff(c), 50, 1, 8});
  }
  {
    Bytes c;
    PutChunk(c, "fmt ", FmtBody(1, 22050, 8));
    // The data chunk is left unpadded at the end of the file, and the odd size 1001 is reported as
    // it stands.
    PutChunk(c, "data", Ramp(1001), -1, false);  // file ends without the pad
    cases.push_back({"odd data at end of file without pad", Riff(c), 1001, 1, 8});
  }
  {
    Bytes c;
    PutChunk(c, "fmt ", FmtBody(1, 22050, 8));
    // The data chunk says 100000 bytes but holds 300. The size is cut to what the file holds
    // instead of being refused.
    PutChunk(c, "data", Ramp(300), 100000);
    cases.push_back({"data longer than the file is cut", Riff(c), 300, 1, 8});
  }
  {
    Bytes c;
    PutChunk(c, "fmt ", FmtBody(1, 22050, 8));
    PutChunk(c, "data", Ramp(10));
    Bytes f = Riff(c);
    // Offset 8 is the form type, after "RIFF" and the 4-byte RIFF size.
    std::memcpy(f.data() + 8, "AVI ", 4);
    cases.push_back({"form type not WAVE", f, 0, 0, 0});
  }
  {
    Bytes c;
    PutChunk(c, "fmt ", FmtBody(1, 22050, 8));
    PutChunk(c, "junk", Ramp(10));
    cases.push_back({"no data chunk", Riff(c), 0, 1, 8});
  }
  // Six bytes, shorter than the 12-byte RIFF header.
  cases.push_back({"shorter than the RIFF header", Bytes{'R', 'I', 'F', 'F', 4, 0}, 0, 0, 0});
  {
    Bytes f = Wave(1, 22050, 8, Ramp(10));
    // 12 bytes of RIFF header, 8 of fmt chunk header and a 16-byte format body, then 5 of the data
    // chunk header's 8 bytes: 41 bytes in all.
    f.resize(12 + 8 + 16 + 5);  // cut inside the data chunk header
    cases.push_back({"truncated in a chunk header", f, 0, 1, 8});
  }
  {
    Bytes c;
    PutChunk(c, "fmt ", FmtBody(1, 22050, 8));
    // Read as a signed 32-bit value, 0xFFFFFFF0 is -16.
    PutChunk(c, "LIST", Ramp(8), 0xFFFFFFF0u);  // size -16
    PutChunk(c, "data", Ramp(10));
    cases.push_back({"negative chunk size", Riff(c), 0, 1, 8});
  }
  {
    Bytes c;
    PutChunk(c, "fmt ", FmtBody(1, 22050, 8));
    // Unlike a data chunk that runs long, another chunk that runs past the end of the file refuses
    // the whole file.
    PutChunk(c, "LIST", Ramp(8), 5000);
    PutChunk(c, "data", Ramp(10));
    cases.push_back({"chunk running past the file", Riff(c), 0, 1, 8});
  }
  {
    Bytes c;
    // Ten bytes are fewer than the 16 a format body needs.
    PutChunk(c, "fmt ", Ramp(10));
    PutChunk(c, "data", Ramp(10));
    cases.push_back({"format chunk too short", Riff(c), 0, 0, 0});
  }
  {
    Bytes c;
    PutChunk(c, "fmt ", FmtBody(1, 22050, 8));
    PutChunk(c, "data", Ramp(10));
    // 0x80000000 is negative as a signed 32-bit size.
    cases.push_back({"negative RIFF size", Riff(c, 0x80000000u), 0, 0, 0});
  }
  return cases;
}

}  // namespace

// Each case is parsed twice: by ParseHeader on an open FILE, which must leave the file at the
// first data byte, and by Load from the path.
TEST(WaveBufferHeader, TableOfFiles) {
  for (const HeaderCase& c : HeaderCases()) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteFile("t.wav", c.file);
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    WaveBuffer w;
    const int32_t size = w.ParseHeader(f);
    EXPECT_EQ(size, c.size);
    if (c.size > 0) {
      EXPECT_EQ(w.format.channels, c.channels);
      EXPECT_EQ(w.format.bitsPerSample, c.bits);
      EXPECT_EQ(w.format.cbSize, 0);
      // Positioned at the data: the first data byte is the ramp's first.
      EXPECT_EQ(std::fgetc(f), 3);
    }
    std::fclose(f);

    WaveBuffer loaded;
    EXPECT_EQ(loaded.Load(path.c_str()), c.size > 0 ? 1 : 0);
    EXPECT_EQ(loaded.sizeBytes, c.size);
    if (c.size > 0) {
      ASSERT_NE(loaded.samples, nullptr);
      const Bytes ramp = Ramp(size_t(c.size));
      // Data bytes as in the file (the pad byte is 0 where the file has one).
      const int32_t checked = std::min<int32_t>(c.size, 300) & ~1;
      for (int32_t i = 0; i < checked; ++i) ASSERT_EQ(loaded.samples[i], ramp[i]) << i;
    }
  }
}

// A buffer loaded from a good file must come through every later refusal unchanged.
TEST(WaveBufferHeader, FailedLoadKeepsPreviousData) {
  WaveBuffer w;
  ASSERT_EQ(w.Load(WriteFile("good.wav", Wave(2, 22050, 16, Ramp(40))).c_str()), 1);
  const uint8_t* before = w.samples;
  Bytes bad = Wave(1, 8000, 8, Ramp(10));
  // Offset 8 is the first byte of the form type, so the file is no longer WAVE.
  bad[8] = 'X';
  {
    // Each refusal says which file and why on the debug output.
    plat::DebugCaptureScope capture;
    const std::string badPath = WriteFile("bad.wav", bad);
    EXPECT_EQ(w.Load(badPath.c_str()), 0);
    EXPECT_EQ(w.Load(nullptr), 0);
    EXPECT_EQ(w.Load("/nonexistent/file.wav"), 0);
    // Only two lines are expected: Load(nullptr) is refused without writing any debug text.
    EXPECT_EQ(capture.text, "Could not load sound " + badPath +
                                ": not a WAVE file\n"
                                "Could not load sound /nonexistent/file.wav: No such file or directory\n");
  }
  // A refused OpenStream also leaves the loaded data in place.
  EXPECT_EQ(w.OpenStream(WriteFile("bad2.wav", bad).c_str(), 0), 0);
  EXPECT_EQ(w.samples, before);
  EXPECT_EQ(w.sizeBytes, 40);
  EXPECT_EQ(w.format.channels, 2);
  EXPECT_EQ(w.format.bitsPerSample, 16);
  EXPECT_EQ(w.format.samplesPerSec, 22050u);
}

// A stream gives the data bytes first, then the tail of silence set after opening, then only
// zero-length reads.
TEST(WaveBufferStream, DataThenTailSilenceThenNothing) {
  const std::string path = WriteFile("s.wav", Wave(1, 22050, 8, Ramp(1000)));
  WaveBuffer w;
  // The stream refuses -1 as its second argument and accepts 0.
  EXPECT_EQ(w.OpenStream(path.c_str(), -1), 0);
  ASSERT_EQ(w.OpenStream(path.c_str(), 0), 1);
  w.SetTailSilence(500);
  EXPECT_TRUE(w.IsStreaming());
  // A stream holds no samples in memory.
  EXPECT_EQ(w.samples, nullptr);
  uint8_t buf[700];
  EXPECT_EQ(w.ReadStream(buf, 700), 700);
  EXPECT_EQ(buf[0], 3);
  // Only the 300 data bytes that remain come back, not the 700 asked for.
  EXPECT_EQ(w.ReadStream(buf, 700), 300);
  EXPECT_EQ(buf[299], Ramp(1000)[999]);
  // The stream is not finished while its tail of silence is still to be read.
  EXPECT_FALSE(w.IsStreamFinished());
  EXPECT_EQ(w.ReadStream(buf, 700), 500);
  // The tail comes as 500 bytes of 127.
  for (int i = 0; i < 500; ++i) ASSERT_EQ(buf[i], 127);
  EXPECT_TRUE(w.IsStreamFinished());
  EXPECT_EQ(w.ReadStream(buf, 700), 0);
  // A null buffer and a zero count both read nothing.
  EXPECT_EQ(w.ReadStream(nullptr, 10), 0);
  EXPECT_EQ(w.ReadStream(buf, 0), 0);

  // Rewind goes back to the first data byte, which is again 3.
  ASSERT_EQ(w.Rewind(), 1);
  EXPECT_EQ(w.ReadStream(buf, 10), 10);
  EXPECT_EQ(buf[0], 3);
  w.CloseStream();
  EXPECT_FALSE(w.IsStreaming());
  // Once the stream is closed, Rewind and ReadStream both fail with 0.
  EXPECT_EQ(w.Rewind(), 0);
  EXPECT_EQ(w.ReadStream(buf, 10), 0);
}

// If the file is cut short during streaming, the data ends where the file now ends, not at its
// declared size.
TEST(WaveBufferStream, FileThatShrinksEndsWithSilence) {
  const std::string path = WriteFile("shrink.wav", Wave(1, 22050, 16, Ramp(200000)));
  WaveBuffer w;
  ASSERT_EQ(w.OpenStream(path.c_str(), 0), 1);
  w.SetTailSilence(100);
  std::vector<uint8_t> buf(4096);
  EXPECT_EQ(w.ReadStream(buf.data(), 1000), 1000);
  // 44 is the header that Wave writes (12 + 8 + 16 + 8), so 20000 data bytes are left.
  ASSERT_EQ(truncate(path.c_str(), 44 + 20000), 0);
  // What the file still holds (and what was read ahead) arrives, then the
  // data ends where the file did: the tail of silence follows, then nothing.
  int64_t total = 1000;
  int32_t n = 0;
  int32_t last = 0;
  while ((n = w.ReadStream(buf.data(), 4096)) > 0) {
    total += n;
    last = n;
    // Reaching the old 200000-byte length would mean the stream read past the cut.
    ASSERT_LT(total, 200000);
  }
  // The last nonzero read is exactly the 100-byte tail of silence.
  EXPECT_EQ(last, 100);
  EXPECT_GE(total, 20000 + 100);
  EXPECT_TRUE(w.IsStreamFinished());
  EXPECT_EQ(w.ReadStream(buf.data(), 4096), 0);
}

// As the asserts show, Create's third argument picks one or two channels (0 gives one, 1 gives
// two), and sizeBytes is frames × channels × bytes per sample. For example, 100 frames × 2 × 1 =
// 200 bytes, with an average of 22050 × 2 = 44100 bytes a second.
TEST(WaveBufferCreate, SizesAndRefusals) {
  WaveBuffer w;
  ASSERT_EQ(w.Create(22050, 8, 1, 100), 1);
  EXPECT_EQ(w.sizeBytes, 200);
  EXPECT_EQ(w.format.blockAlign, 2);
  EXPECT_EQ(w.format.avgBytesPerSec, 44100u);
  EXPECT_EQ(w.format.formatTag, 1);
  EXPECT_EQ(w.format.channels, 2);
  ASSERT_EQ(w.Create(44100, 16, 0, 10), 1);
  EXPECT_EQ(w.sizeBytes, 20);
  EXPECT_EQ(w.format.avgBytesPerSec, 88200u);
  for (auto args : std::vector<std::array<int32_t, 4>>{
           {22050, 12, 0, 100}, {22050, 8, 0, 0}, {0, 8, 0, 10}, {22050, 16, 1, 0x7FFFFFFF}}) {
    EXPECT_EQ(w.Create(args[0], args[1], args[2], args[3]), 0);
    // Unlike a refused Load, a refused Create leaves the buffer empty.
    EXPECT_EQ(w.samples, nullptr);
    EXPECT_EQ(w.sizeBytes, 0);
  }
}

TEST(WaveBufferConvert, ResampleNearestFrame) {
  WaveBuffer w;
  // Four stereo 16-bit frames make 16 bytes, and each 4-byte frame holds two samples.
  ASSERT_EQ(w.Create(22050, 16, 1, 4), 1);
  const Bytes frames = Pcm16({100, -200, 300, -400, 500, -600, 700, -800});
  std::memcpy(w.samples, frames.data(), frames.size());
  ASSERT_EQ(w.Resample(44100), 1);
  EXPECT_EQ(w.sizeBytes, 32);
  EXPECT_EQ(w.format.samplesPerSec, 44100u);
  EXPECT_EQ(w.format.avgBytesPerSec, 44100u * 4);
  // Doubling the rate repeats each frame: output frame i is input frame i / 2.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(0, std::memcmp(w.samples + 4 * i, frames.data() + 4 * (i / 2), 4)) << i;

  ASSERT_EQ(w.Resample(22050), 1);
  EXPECT_EQ(w.sizeBytes, 16);
  EXPECT_EQ(0, std::memcmp(w.samples, frames.data(), 16));

  WaveBuffer d;
  ASSERT_EQ(d.Create(44100, 8, 0, 6), 1);
  for (int i = 0; i < 6; ++i) d.samples[i] = uint8_t(10 * i);
  // Halving the rate keeps every second sample, 0, 2 and 4, so the values are 0, 20 and 40.
  ASSERT_EQ(d.Resample(22050), 1);
  ASSERT_EQ(d.sizeBytes, 3);
  EXPECT_EQ(d.samples[0], 0);
  EXPECT_EQ(d.samples[1], 20);
  EXPECT_EQ(d.samples[2], 40);
  EXPECT_EQ(d.Resample(0), 0);
  WaveBuffer big;
  ASSERT_EQ(big.Create(8000, 16, 1, 1000000), 1);
  // 1000000 frames scaled from 8000 Hz up to 0x7FFFFFFF Hz would far exceed a 32-bit size, so the
  // call is refused and the 4000000 bytes stay.
  EXPECT_EQ(big.Resample(0x7FFFFFFF), 0);  // would not fit
  EXPECT_EQ(big.sizeBytes, 4000000);
  WaveBuffer empty;
  EXPECT_EQ(empty.Resample(22050), 0);
}

TEST(WaveBufferConvert, To8BitTakesHighByte) {
  WaveBuffer w;
  ASSERT_EQ(w.Create(22050, 16, 1, 2), 1);
  // As the asserts show, each output byte is the sample's high byte plus 128. For example, 256 has
  // high byte 1 and gives 129, and -32768 has high byte -128 and gives 0.
  const Bytes pcm = Pcm16({0, 32767, -32768, 256});
  std::memcpy(w.samples, pcm.data(), pcm.size());
  ASSERT_EQ(w.To8Bit(), 1);
  EXPECT_EQ(w.sizeBytes, 4);
  EXPECT_EQ(w.format.bitsPerSample, 8);
  // Two 8-bit channels make a 2-byte frame, and 22050 × 2 is 44100 bytes a second.
  EXPECT_EQ(w.format.blockAlign, 2);
  EXPECT_EQ(w.format.avgBytesPerSec, 44100u);
  EXPECT_EQ(w.samples[0], 128);
  EXPECT_EQ(w.samples[1], 255);
  EXPECT_EQ(w.samples[2], 0);
  EXPECT_EQ(w.samples[3], 129);
  // An 8-bit buffer is accepted as it is and keeps its 4 bytes.
  EXPECT_EQ(w.To8Bit(), 1);  // already 8-bit
  EXPECT_EQ(w.sizeBytes, 4);
  WaveBuffer empty;
  EXPECT_EQ(empty.To8Bit(), 0);
}

TEST(WaveBufferConvert, SoftClip) {
  WaveBuffer w;
  // The samples 0 to 255 make an identity ramp, so each output byte shows what the curve maps that
  // value to.
  ASSERT_EQ(w.Create(22050, 8, 0, 256), 1);
  for (int i = 0; i < 256; ++i) w.samples[i] = uint8_t(i);
  // A k of 0.5 leaves every 8-bit value unchanged.
  ASSERT_EQ(w.SoftClip(0.5f), 1);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(w.samples[i], i);
  // k above 0.5 raises quiet parts, keeps the fixed entries.
  ASSERT_EQ(w.SoftClip(0.8f), 1);
  // Above 0.5, values are pushed away from the middle: 160 rises and 96 falls.
  EXPECT_GT(w.samples[160], 160);
  EXPECT_LT(w.samples[96], 96);
  for (int i : {0, 1, 126, 127, 128, 129, 254, 255}) EXPECT_EQ(w.samples[i], i);
  // Extreme curves stay inside the sample range.
  EXPECT_EQ(w.SoftClip(0.0f), 1);
  EXPECT_EQ(w.SoftClip(-3.0f), 1);

  WaveBuffer s;
  ASSERT_EQ(s.Create(22050, 16, 0, 5), 1);
  const std::vector<int16_t> in = {0, 32767, -32768, 1000, -1000};
  const Bytes pcm = Pcm16(in);
  std::memcpy(s.samples, pcm.data(), pcm.size());
  // At k 0.5 the 16-bit values are scaled by 32767/32769 above zero and by 32768/32769 below it.
  // For example, 1000 gives 999.
  ASSERT_EQ(s.SoftClip(0.5f), 1);
  const int16_t* out = reinterpret_cast<const int16_t*>(s.samples);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], int16_t(32767.0 * 32767 / 32769));
  EXPECT_EQ(out[2], int16_t(-32768.0 * 32768 / 32769));
  EXPECT_EQ(out[3], int16_t(32767.0 * 1000 / 32769));
  EXPECT_EQ(out[4], int16_t(-32768.0 * 1000 / 32769));
  // A NaN curve is accepted and returns 1.
  EXPECT_EQ(s.SoftClip(std::nanf("")), 1);
  WaveBuffer empty;
  EXPECT_EQ(empty.SoftClip(0.5f), 0);
}

TEST(WaveBufferConvert, HostileFormatFieldsStaySafe) {
  // Channel and bit counts no real file has, zero rate.
  Bytes c;
  // Bytes 2–3 of the format body are the channel count and bytes 14–15 the bits per sample, both
  // little-endian.
  Bytes fmt = FmtBody(1, 0, 8);
  fmt[2] = 0x01;
  fmt[3] = 0xF9;  // 63745 channels
  fmt[14] = 0x08;
  fmt[15] = 0xF2;  // 61960 bits
  PutChunk(c, "fmt ", fmt);
  PutChunk(c, "data", Ramp(77));
  WaveBuffer w;
  ASSERT_EQ(w.Load(WriteFile("odd.wav", Riff(c)).c_str()), 1);
  // 77 odd data bytes plus the pad byte make 78.
  EXPECT_EQ(w.sizeBytes, 78);
  // One frame would be bigger than the data: nothing to copy, all silence.
  EXPECT_EQ(w.Resample(100), 0);
  EXPECT_EQ(w.To8Bit(), 0);
  EXPECT_EQ(w.SoftClip(0.9f), 0);
  EXPECT_EQ(w.sizeBytes, 78);
}

// A pipe, a device, a huge hole or a folder under a sound's name: neither
// the load nor the stream waits on it or reads it into memory, and the
// buffer keeps what it held.
class WaveBufferOddFile : public ::testing::TestWithParam<vantrel::test::OddFileCase> {};

// Each odd kind of file is refused by Load with its own reason and by OpenStream. A pipe is never
// opened, and the odd file is left as it was.
TEST_P(WaveBufferOddFile, LoadAndStreamRefuseItAndKeepThePreviousData) {
  WaveBuffer w;
  ASSERT_EQ(w.Load(WriteFile("good.wav", Wave(1, 22050, 8, Ramp(40))).c_str()), 1);
  const uint8_t* before = w.samples;
  const vantrel::test::OddFile odd(GetParam().kind, vantrel::test::MakeTempDir("wave-odd") / "sound.wav");
  {
    // The load says why on the debug output.
    plat::DebugCaptureScope capture;
    EXPECT_EQ(w.Load(odd.Path().c_str()), 0);
    const char* reason = GetParam().kind == vantrel::test::OddKind::kSparse   ? "larger than 16 MiB"
                         : GetParam().kind == vantrel::test::OddKind::kFolder ? "Is a directory"
                                                                              : "not a regular file";
    EXPECT_EQ(capture.text, "Could not load sound " + odd.Path().string() + ": " + reason + "\n");
  }
  EXPECT_EQ(w.OpenStream(odd.Path().c_str(), 0), 0);
  EXPECT_EQ(w.IsStreaming(), 0);
  EXPECT_EQ(w.samples, before);
  EXPECT_EQ(w.sizeBytes, 40);
  EXPECT_EQ(odd.PipeOpens(), 0) << "opened, which waits for a writer";
  EXPECT_TRUE(odd.Intact());
}

// Each instance is named by OddFileCaseId for its case.
INSTANTIATE_TEST_SUITE_P(OddFiles, WaveBufferOddFile, ::testing::ValuesIn(vantrel::test::OddFileCases()),
                         [](const auto& info) { return vantrel::test::OddFileCaseId(info.param); });

// A file is taken into memory up to the bound of the game's WAVE loader; one
// a byte longer is refused before it is read, with a debug line, and the
// buffer keeps what it held. A stream reads only what it plays, so it still
// opens such a file.
TEST(WaveBufferBound, AFileAtTheBoundLoadsAndOneByteMoreIsRefused) {
  const std::string path = WriteFile("long.wav", Wave(1, 22050, 8, Ramp(300)));
  WaveBuffer w;
  // Growing the file adds bytes after the RIFF content. The header still says 300 data bytes, so
  // only the file's length changes.
  boost::filesystem::resize_file(path, plat::seal::kMaxWaveFileBytes);
  ASSERT_EQ(w.Load(path.c_str()), 1);
  EXPECT_EQ(w.sizeBytes, 300);
  const uint8_t* before = w.samples;
  // One byte past kMaxWaveFileBytes makes Load refuse the file with the size reason.
  boost::filesystem::resize_file(path, plat::seal::kMaxWaveFileBytes + 1);
  {
    plat::DebugCaptureScope capture;
    EXPECT_EQ(w.Load(path.c_str()), 0);
    EXPECT_EQ(capture.text, "Could not load sound " + path + ": larger than 16 MiB\n");
  }
  EXPECT_EQ(w.samples, before);
  EXPECT_EQ(w.sizeBytes, 300);
  // The same through an open file.
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // LoadFromFile applies the same bound to an already opened file.
  EXPECT_EQ(w.LoadFromFile(f), 0);
  std::fclose(f);
  EXPECT_EQ(w.samples, before);
  WaveBuffer s;
  // A stream of the oversized file still opens and reports the 300 data bytes.
  ASSERT_EQ(s.OpenStream(path.c_str(), 0), 1);
  EXPECT_EQ(s.dataSize, 300);
}
