/*
 * Drives SoundSEAL against the seal library's null output, which mixes only when a test advances
 * it, so timing, volume and panning can be measured from the captured frames. The fixture selects
 * that output before each test. After each test it shuts the sound down and checks seal's counters
 * for an open device, samples, modules or created voices, so every test must leave nothing behind.
 * The helpers open a device, add a constant sample, step the mixer until a voice stops, and sum
 * each channel's level over a span of frames. The tests then cover opening the device, making and
 * loading samples, refused files, voice use, 3-D placement, modules and the streaming ring.
 */
#include "audio/sound_seal.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include "audio/wave_buffer.h"
#include "audio_test_files.h"
#include "platform/debug.h"
#include "platform/seal/seal.h"
#include "support/odd_files.h"
#include "support/test_support.h"

namespace seal = plat::seal;
using namespace audiotest;

namespace {

// Each call makes its own temp directory from a static counter, so two calls with the same name
// never write over each other. The stream closes when the function returns, so the file is
// complete before the caller opens the path.
std::string WriteFile(const std::string& name, const Bytes& bytes) {
  static int serial = 0;
  auto dir = vantrel::test::MakeTempDir("seal" + std::to_string(serial++));
  auto path = (dir / name).string();
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

class SoundSealTest : public ::testing::Test {
 protected:
  // Every test starts on the null output; a test that switches to another output is reset here
  // before the next one runs.
  void SetUp() override { seal::SelectOutput(seal::Output::kNull); }
  // Shutdown runs even when the test already shut down, because a second call only returns false.
  // The counter checks then catch anything Shutdown failed to release.
  void TearDown() override {
    sound.Shutdown();
    const seal::Counts c = seal::GetCounts();
    EXPECT_FALSE(c.deviceOpen);
    EXPECT_EQ(c.samples, 0u);
    EXPECT_EQ(c.modules, 0u);
    EXPECT_EQ(c.voicesCreated, 0u);
  }
  // 22050 Hz, 16-bit stereo output, 8 voices.
  void Open(int32_t voices = 8, int32_t bits = 16) {
    // The arguments give 4 module slots and 16 sample slots, and use and open the same number of
    // voices. Taking the samples afterwards throws away anything already captured, so later reads
    // start empty.
    ASSERT_TRUE(sound.Init(true, 22050, bits, 4, 16, voices, voices));
    seal::TakeNullOutputSamples();
  }
  // A constant signed 8-bit sample of `length` frames at `rate`.
  int32_t AddConstant(int32_t length, int8_t value = 100, int32_t rate = 22050) {
    // EXPECT is used rather than ASSERT because gtest's ASSERT macros need a function that returns
    // void. The new sample takes the next slot, so its index is the count minus one.
    std::vector<int8_t> data(size_t(length), value);
    EXPECT_TRUE(sound.CreateSample(data.data(), length, rate));
    return sound.GetSampleCount() - 1;
  }
  // Frames the output must be advanced until voice v stops (at most `limit`).
  int FramesUntilStopped(int32_t v, int limit = 200000) {
    // The mixer steps 50 frames at a time, so the result overshoots the real end by up to 49
    // frames. The limit ends the loop for a looping voice that never stops.
    int frames = 0;
    while (sound.IsVoicePlaying(v) && frames < limit) {
      seal::AdvanceNullOutput(50);
      frames += 50;
    }
    return frames;
  }
  // Sum of |left| and |right| over the next `frames` frames.
  std::pair<double, double> Energy(int frames) {
    // The first take discards earlier output, so only the next `frames` frames are summed.
    seal::TakeNullOutputSamples();
    seal::AdvanceNullOutput(uint32_t(frames));
    const std::vector<int16_t> out = seal::TakeNullOutputSamples();
    double l = 0, r = 0;
    // The output is interleaved 16-bit stereo: even indexes are left and odd ones are right. The i
    // + 1 test skips a trailing half frame.
    for (size_t i = 0; i + 1 < out.size(); i += 2) {
      l += std::abs(out[i]);
      r += std::abs(out[i + 1]);
    }
    return {l, r};
  }
  SoundSEAL sound;
};

}  // namespace

TEST_F(SoundSealTest, InitOpensDeviceAndVoices) {
  plat::DebugCaptureScope capture;
  // This call asks for 40 voices and opens 8, yet both counts come out as 32. A rate of 0 ends up
  // as 44100 with an 8-bit stereo format.
  ASSERT_TRUE(sound.Init(false, 0, 8, 2, 4, 40, 8));
  EXPECT_EQ(sound.Device().rate, 44100);
  EXPECT_EQ(sound.Device().format, seal::kFormatStereo);
  EXPECT_EQ(sound.Device().deviceId, seal::kDefaultDevice);
  EXPECT_EQ(sound.GetVoiceCount(), 32);
  EXPECT_EQ(sound.OpenedVoiceCount(), 32);
  EXPECT_EQ(seal::GetCounts().voicesCreated, 32u);
  EXPECT_NE(capture.text.find("Found Audio driver: "), std::string::npos);
  EXPECT_NE(capture.text.find("SEAL Initialized.\n"), std::string::npos);

  // A second Init on an open object replaces the first setup without a Shutdown in between. Here 8
  // voices are used out of 16 opened.
  ASSERT_TRUE(sound.Init(true, 22050, 16, 2, 4, 8, 16));
  EXPECT_EQ(sound.Device().rate, 22050);
  EXPECT_EQ(sound.Device().format, seal::kFormatStereo | seal::kFormat16Bit);
  EXPECT_EQ(sound.GetVoiceCount(), 8);
  EXPECT_EQ(sound.OpenedVoiceCount(), 16);
  EXPECT_TRUE(sound.Shutdown());
  // The second Shutdown finds nothing open and returns false.
  EXPECT_FALSE(sound.Shutdown());
}

TEST_F(SoundSealTest, FailedInitLeavesItShutDown) {
  struct Case {
    int32_t rate, moduleSlots, sampleSlots, voices, open;
  };
  // The cases are, in order: no sample slots, no voices, a rate too low and a rate too high. Each
  // must leave the device closed, with no voices, and later calls refused.
  for (const Case& c :
       {Case{22050, 4, 0, 8, 8}, Case{22050, 4, 16, 0, 0}, Case{1000, 4, 16, 8, 8}, Case{200000, 4, 16, 8, 8}}) {
    EXPECT_FALSE(sound.Init(true, c.rate, 16, c.moduleSlots, c.sampleSlots, c.voices, c.open));
    EXPECT_FALSE(seal::GetCounts().deviceOpen);
    EXPECT_EQ(sound.GetVoiceCount(), 0);
    EXPECT_FALSE(sound.PlaySample(0, 0, 63, 128));
    EXPECT_FALSE(sound.CreateSample8(reinterpret_cast<const uint8_t*>("abc"), 3, 22050));
  }
}

// Twenty cycles of loading, playing, mixing and shutting down must each bring every seal counter
// back to zero, so a leak in any cycle fails the test.
TEST_F(SoundSealTest, RepeatedOpenCloseLeaksNothing) {
  const std::string mod = WriteFile("m.mod", FourChannelMod());
  const std::string wav = WriteFile("w.wav", Wave(1, 22050, 8, Bytes(400, 200)));
  for (int cycle = 0; cycle < 20; ++cycle) {
    ASSERT_TRUE(sound.Init(true, 22050, 8, 4, 16, 8, 16));
    ASSERT_TRUE(sound.LoadModule(mod.c_str(), 0, 0));
    ASSERT_TRUE(sound.LoadSample(wav.c_str(), 0));
    ASSERT_TRUE(sound.PlayModule(0));
    ASSERT_TRUE(sound.PlaySample(0, 0, 63, 128));
    seal::AdvanceNullOutput(1000);
    EXPECT_TRUE(sound.Shutdown());
    const seal::Counts c = seal::GetCounts();
    ASSERT_FALSE(c.deviceOpen);
    ASSERT_EQ(c.samples, 0u);
    ASSERT_EQ(c.modules, 0u);
    ASSERT_EQ(c.voicesOpened, 0u);
  }
}

TEST_F(SoundSealTest, CreateSampleConversions) {
  Open();
  // CreateSample8 maps unsigned bytes by subtracting 127 and clamping to ±127. For example, 0
  // gives -127, 128 gives 1, and 255 would give 128 but is clamped to 127.
  const uint8_t bytes[] = {0, 127, 128, 254, 255};
  ASSERT_TRUE(sound.CreateSample8(bytes, 5, 11025));
  const int8_t* d = static_cast<const int8_t*>(sound.SampleRecord(0)->data);
  EXPECT_EQ(d[0], -127);
  EXPECT_EQ(d[1], 0);
  EXPECT_EQ(d[2], 1);
  EXPECT_EQ(d[3], 127);
  EXPECT_EQ(d[4], 127);  // full scale stays positive
  EXPECT_EQ(sound.GetSampleRate(0), 11025);
  EXPECT_EQ(sound.GetSampleLength(0), 5);

  // Signed data is copied byte for byte.
  const int8_t raw[] = {-128, -1, 0, 127};
  ASSERT_TRUE(sound.CreateSample(raw, 4, 8000));
  EXPECT_EQ(0, std::memcmp(sound.SampleRecord(1)->data, raw, 4));

  WaveBuffer w8;
  // An 8-bit wave converts differently from CreateSample8: it subtracts 128. So 128 gives 0, 0
  // gives -128 and 255 gives 127. Format 0 is 8-bit mono.
  ASSERT_EQ(w8.Create(22050, 8, 0, 3), 1);
  w8.samples[0] = 128;
  w8.samples[1] = 0;
  w8.samples[2] = 255;
  ASSERT_TRUE(sound.CreateSampleFromWave(w8));
  const int8_t* e = static_cast<const int8_t*>(sound.SampleRecord(2)->data);
  EXPECT_EQ(e[0], 0);
  EXPECT_EQ(e[1], -128);
  EXPECT_EQ(e[2], 127);
  EXPECT_EQ(sound.SampleRecord(2)->format, 0);

  WaveBuffer w16;
  // The four 16-bit values fill two frames. With the third argument set to 1, the record comes out
  // stereo, and the data is kept unchanged.
  ASSERT_EQ(w16.Create(44100, 16, 1, 2), 1);
  const Bytes pcm = Pcm16({1000, -1000, 32767, -32768});
  std::memcpy(w16.samples, pcm.data(), pcm.size());
  ASSERT_TRUE(sound.CreateSampleFromWave(w16));
  EXPECT_EQ(sound.SampleRecord(3)->format, seal::kFormat16Bit | seal::kFormatStereo);
  EXPECT_EQ(0, std::memcmp(sound.SampleRecord(3)->data, pcm.data(), pcm.size()));
  EXPECT_EQ(sound.GetSampleRate(3), 44100);

  // Refusals change nothing.
  EXPECT_FALSE(sound.CreateSample8(nullptr, 5, 22050));
  // The refusals are a null pointer, a zero length, a zero rate, a negative length and an empty
  // buffer. None of them takes a slot.
  EXPECT_FALSE(sound.CreateSample8(bytes, 0, 22050));
  EXPECT_FALSE(sound.CreateSample8(bytes, 5, 0));
  EXPECT_FALSE(sound.CreateSample(raw, -1, 22050));
  WaveBuffer empty;
  EXPECT_FALSE(sound.CreateSampleFromWave(empty));
  // Reading past the last slot or at a negative index returns 0 rather than failing.
  EXPECT_EQ(sound.GetSampleCount(), 4);
  EXPECT_EQ(sound.GetSampleRate(4), 0);
  EXPECT_EQ(sound.GetSampleLength(-1), 0);
}

TEST_F(SoundSealTest, SampleSlotsFill) {
  // Only 3 sample slots are open. Once they are full, both creating a sample and loading a file
  // fail, and neither changes the count.
  ASSERT_TRUE(sound.Init(true, 22050, 16, 4, 3, 8, 8));
  const int8_t raw[] = {1, 2, 3};
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(sound.CreateSample(raw, 3, 22050));
  EXPECT_FALSE(sound.CreateSample(raw, 3, 22050));
  EXPECT_FALSE(sound.LoadSample("x.wav", 0));
  EXPECT_EQ(sound.GetSampleCount(), 3);
}

TEST_F(SoundSealTest, LoadSampleFadesEnds) {
  Open();
  // Signed 8-bit 100 after loading (unsigned 228).
  const std::string longWav = WriteFile("long.wav", Wave(1, 22050, 8, Bytes(100, 228)));
  // A 32-frame sample comes back with every frame unfaded.
  const std::string shortWav = WriteFile("short.wav", Wave(1, 22050, 8, Bytes(32, 228)));
  // 200 16-bit values in 2 channels make 100 stereo frames, which is 400 bytes.
  const std::string wideWav = WriteFile("wide.wav", Wave(2, 22050, 16, Pcm16(std::vector<int16_t>(200, -25600))));
  ASSERT_TRUE(sound.LoadSample(longWav.c_str(), 0));
  ASSERT_TRUE(sound.LoadSample(shortWav.c_str(), 0));
  ASSERT_TRUE(sound.LoadSample(wideWav.c_str(), 0));
  const seal::Sample* s = sound.SampleRecord(0);
  ASSERT_EQ(s->length, 100u);
  const int8_t* d = static_cast<const int8_t*>(s->data);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(d[i], (i * 100) >> 4) << i;
    EXPECT_EQ(d[99 - i], (i * 100) >> 4) << i;
  }
  // Only frames 16 to 83 keep the full value.
  for (int i = 16; i < 84; ++i) ASSERT_EQ(d[i], 100) << i;
  const int8_t* sd = static_cast<const int8_t*>(sound.SampleRecord(1)->data);
  for (int i = 0; i < 32; ++i) ASSERT_EQ(sd[i], 100) << i;
  // Stereo: both channels of a frame take the same step; negative values
  // shift arithmetically.
  const seal::Sample* w = sound.SampleRecord(2);
  // The frame size comes from the format bits: stereo 16-bit gives 2 × 2 = 4 bytes. Here the
  // record's length counts bytes, so 400 / 4 gives 100 frames.
  const uint32_t channels = (w->format & seal::kFormatStereo) ? 2 : 1;
  const uint32_t frameBytes = channels * ((w->format & seal::kFormat16Bit) ? 2 : 1);
  ASSERT_EQ(channels, 2u);
  const uint8_t* wb = static_cast<const uint8_t*>(w->data);
  // Reads channel ch of a frame as a signed value. memcpy avoids an unaligned 16-bit read.
  auto value = [&](uint32_t frame, uint32_t ch) {
    if (w->format & seal::kFormat16Bit) {
      int16_t v;
      std::memcpy(&v, wb + frame * frameBytes + 2 * ch, 2);
      return int(v);
    }
    return int(int8_t(wb[frame * frameBytes + ch]));
  };
  // Frame 50 lies in the unfaded middle, so it holds the full value that the ramp scales.
  const int full = value(50, 0);
  const uint32_t frames = w->length / frameBytes;
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(value(uint32_t(i), 0), (i * full) >> 4);
    EXPECT_EQ(value(uint32_t(i), 1), (i * full) >> 4);
    EXPECT_EQ(value(frames - 1 - uint32_t(i), 1), (i * full) >> 4);
  }
}

TEST_F(SoundSealTest, MissingSampleFileKeepsItsNumber) {
  // A missing file still takes its slot, as slot 1 with rate 0, so b lands in slot 2 as the caller
  // expects. A failed SampleSlotsFill load differs only because no slot was free.
  Open();
  const std::string a = WriteFile("a.wav", Wave(1, 11025, 8, Bytes(40, 128)));
  const std::string b = WriteFile("b.wav", Wave(1, 8000, 8, Bytes(60, 128)));
  EXPECT_TRUE(sound.LoadSample(a.c_str(), 0));
  EXPECT_FALSE(sound.LoadSample("no/such/file.wav", 0));
  EXPECT_TRUE(sound.LoadSample(b.c_str(), 0));
  EXPECT_EQ(sound.GetSampleCount(), 3);
  EXPECT_EQ(sound.GetSampleRate(1), 0);
  EXPECT_EQ(sound.GetSampleRate(2), 8000);
  // Playing or looping the empty slot fails, and no voice is reported as the last one.
  EXPECT_FALSE(sound.PlaySample(1, 0, 63, 128));
  EXPECT_EQ(sound.GetLastVoice(), -1);
  EXPECT_FALSE(sound.SetSampleLoop(1, true));
  // Bad arguments take no slot.
  EXPECT_FALSE(sound.LoadSample(nullptr, 0));
  EXPECT_FALSE(sound.LoadSample("", 0));
  EXPECT_FALSE(sound.LoadSample(a.c_str(), -1));
  EXPECT_FALSE(sound.LoadSample(std::string(1024, 'x').c_str(), 0));
  // Unlike the missing file, the null path, the empty path, the negative argument and the
  // 1024-character path leave the count at 3.
  EXPECT_EQ(sound.GetSampleCount(), 3);
}

// Files the game cannot take as a sound or a song: the odd files (a pipe, a
// link to /dev/zero, a 1 GiB hole, a folder), a good file one byte longer
// than the loaders read, one that is missing and one that is no sound. Each
// is refused as the slot's file, with one debug line that names it and
// says why; the files loaded after it keep their numbers.
namespace {

// One file the loaders must refuse. `name` is the test id and also picks how the non-odd cases are
// built.
struct RefusedFileCase {
  const char* name;
  std::optional<vantrel::test::OddKind> odd;  // none: written by the test
  // The expected text after the path in the debug line, for LoadSample and for LoadModule.
  const char* soundReason;
  const char* moduleReason;
};
// Makes gtest print only the case name when it reports a failure.
void PrintTo(const RefusedFileCase& c, std::ostream* os) { *os << c.name; }

// Inherits the fixture's null output and leak checks.
class SoundSealRefusedFile : public SoundSealTest, public ::testing::WithParamInterface<RefusedFileCase> {};

}  // namespace

TEST_P(SoundSealRefusedFile, LoadFailsWithADebugLineAndKeepsTheNumbers) {
  const RefusedFileCase& c = GetParam();
  const auto dir = vantrel::test::MakeTempDir("seal-refused");
  const std::string wav = (dir / "sound.wav").string();
  const std::string mod = (dir / "song.mod").string();
  std::unique_ptr<vantrel::test::OddFile> oddWav, oddMod;
  const std::string name = c.name;
  // Both odd files stay alive until the checks at the end, which ask each one whether it was
  // opened.
  if (c.odd) {
    oddWav = std::make_unique<vantrel::test::OddFile>(*c.odd, wav);
    oddMod = std::make_unique<vantrel::test::OddFile>(*c.odd, mod);
  } else if (name == "over the bound") {
    // Valid files are padded with zeros to one byte over each loader's bound. Their headers stay
    // valid, so only the size can cause the refusal.
    const Bytes good = Wave(1, 22050, 8, Bytes(300, 0xC0));
    std::ofstream(wav, std::ios::binary)
        .write(reinterpret_cast<const char*>(good.data()), std::streamsize(good.size()));
    const Bytes song = FourChannelMod();
    std::ofstream(mod, std::ios::binary)
        .write(reinterpret_cast<const char*>(song.data()), std::streamsize(song.size()));
    boost::filesystem::resize_file(wav, seal::kMaxWaveFileBytes + 1);
    boost::filesystem::resize_file(mod, seal::kMaxModuleFileBytes + 1);
  } else if (name == "not a sound") {
    // Each file holds a short line of text rather than a valid header.
    std::ofstream(wav) << "RIFF text";
    std::ofstream(mod) << "not a song";
  }
  Open();
  const std::string good = WriteFile("good.wav", Wave(1, 8000, 8, Bytes(60, 128)));
  // The good file takes slot 0, so the refused sound should take slot 1.
  ASSERT_TRUE(sound.LoadSample(good.c_str(), 0));
  {
    plat::DebugCaptureScope capture;
    EXPECT_FALSE(sound.LoadSample(wav.c_str(), 0));
    // The capture must hold exactly one line, naming the path and the reason.
    EXPECT_EQ(capture.text, "Could not load sound " + wav + ": " + c.soundReason + "\n");
    capture.text.clear();
    EXPECT_FALSE(sound.LoadModule(mod.c_str(), 0, 1));
    EXPECT_EQ(capture.text, "Could not load module " + mod + ": " + c.moduleReason + "\n");
  }
  // The refused sound holds slot 1 with length 0, and the next good load gets slot 2.
  ASSERT_TRUE(sound.LoadSample(good.c_str(), 0));
  EXPECT_EQ(sound.GetSampleCount(), 3);
  EXPECT_EQ(sound.GetSampleLength(1), 0);
  EXPECT_EQ(sound.GetSampleLength(2), 60);
  EXPECT_EQ(sound.ModuleRecord(1), nullptr);
  for (const auto* odd : {oddWav.get(), oddMod.get()}) {
    if (!odd) continue;
    // Opening a pipe blocks until a writer appears, so a refusal must come without opening it.
    // Each odd file must also still report Intact afterwards.
    EXPECT_EQ(odd->PipeOpens(), 0) << "opened, which waits for a writer";
    EXPECT_TRUE(odd->Intact());
  }
}

// The lambda turns each case name into a gtest id by keeping only letters and digits, since
// parameter names may not contain spaces. For example, "link to devzero" becomes "linktodevzero".
INSTANTIATE_TEST_SUITE_P(
    Files, SoundSealRefusedFile,
    ::testing::Values(
        RefusedFileCase{"pipe", vantrel::test::OddKind::kPipe, "not a regular file", "not a regular file"},
        RefusedFileCase{"link to devzero", vantrel::test::OddKind::kZeroDevice, "not a regular file",
                        "not a regular file"},
        RefusedFileCase{"sparse", vantrel::test::OddKind::kSparse, "larger than 16 MiB", "larger than 64 MiB"},
        RefusedFileCase{"folder", vantrel::test::OddKind::kFolder, "Is a directory", "Is a directory"},
        RefusedFileCase{"over the bound", std::nullopt, "larger than 16 MiB", "larger than 64 MiB"},
        RefusedFileCase{"missing", std::nullopt, "No such file or directory", "No such file or directory"},
        RefusedFileCase{"not a sound", std::nullopt, "not a PCM WAVE file", "not a MOD, XM or S3M module"}),
    [](const auto& info) {
      std::string id;
      for (const char* p = info.param.name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) id += *p;
      return id;
    });

TEST_F(SoundSealTest, ReservedVoicesAndVolume) {
  Open();
  // At 100000 frames the sample outlasts the test, so each voice stays busy.
  const int32_t s = AddConstant(100000);
  ASSERT_TRUE(sound.PlaySample(s, 0, 63, 128));
  ASSERT_TRUE(sound.PlaySample(s, 0, 63, 128));
  // Reserving 6 of 8 voices leaves 2 for effects. Both are playing, so a third play fails.
  sound.SetReservedVoices(6);
  EXPECT_FALSE(sound.PlaySample(s, 0, 63, 128));
  EXPECT_EQ(sound.GetLastVoice(), -1);
  // With 3 reserved, 5 can be used. Freeing voice 0 makes it the next one chosen.
  sound.SetReservedVoices(3);
  ASSERT_TRUE(sound.StopVoice(0));
  ASSERT_TRUE(sound.SetSampleVolume(0.5f));
  // Volume 100 is clamped to 63 and then scaled by the sample volume of 0.5, giving 31.5 truncated
  // to 31. Pan 300 becomes 255, and frequency 0 plays at the sample's own 22050 Hz.
  ASSERT_TRUE(sound.PlaySample(s, 0, 100, 300));
  EXPECT_EQ(sound.GetLastVoice(), 0);
  EXPECT_EQ(sound.GetVoiceSample(0), s);
  seal::VoiceInfo info;
  ASSERT_EQ(seal::GetVoiceInfo(sound.Voice(0)->handle, &info), seal::kOk);
  EXPECT_EQ(info.volume, 31u);
  EXPECT_EQ(info.panning, 255u);
  EXPECT_EQ(info.frequency, 22050u);
  EXPECT_EQ(sound.Voice(0)->minDistance, 75.0f);
  EXPECT_EQ(sound.Voice(0)->maxDistance, 500.0f);
  // A negative frequency and a sample index with nothing in it are both refused.
  EXPECT_FALSE(sound.PlaySample(s, -1, 63, 128));
  EXPECT_FALSE(sound.PlaySample(7, 0, 63, 128));
}

TEST_F(SoundSealTest, NinthEffectOnEightVoicesFailsUntilOneEnds) {
  Open();
  const int32_t shortOne = AddConstant(1000);
  const int32_t longOne = AddConstant(100000);
  // The short effect takes voice 0 and seven long ones fill voices 1 to 7, so the ninth finds
  // nothing free.
  ASSERT_TRUE(sound.PlaySample(shortOne, 0, 63, 128));
  for (int i = 1; i < 8; ++i) ASSERT_TRUE(sound.PlaySample(longOne, 0, 63, 128));
  EXPECT_EQ(sound.GetLastVoice(), 7);
  EXPECT_FALSE(sound.PlaySample(longOne, 0, 63, 128));
  EXPECT_EQ(sound.GetLastVoice(), -1);
  // The short effect plays out and its voice is free again.
  seal::AdvanceNullOutput(1200);
  EXPECT_FALSE(sound.IsVoicePlaying(0));
  ASSERT_TRUE(sound.PlaySample(longOne, 0, 63, 128));
  EXPECT_EQ(sound.GetLastVoice(), 0);
  EXPECT_TRUE(sound.StopAllVoices());
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(sound.IsVoicePlaying(i));
}

TEST_F(SoundSealTest, HalfFrequencyPlaysTwiceAsLong) {
  Open();
  const int32_t s = AddConstant(4000);
  ASSERT_TRUE(sound.PlaySample(s, 0, 63, 128));
  // At the native rate each output frame moves one source frame, so 4000 frames last about 4000.
  // At 11025 it moves half a frame and takes about 8000; at 44100 about 2000. The 100-frame
  // tolerance covers the 50-frame steps.
  const int normal = FramesUntilStopped(0);
  ASSERT_TRUE(sound.PlaySample(s, 11025, 63, 128));
  const int half = FramesUntilStopped(0);
  EXPECT_NEAR(normal, 4000, 100);
  EXPECT_NEAR(half, 8000, 100);
  ASSERT_TRUE(sound.PlaySample(s, 44100, 63, 128));
  EXPECT_NEAR(FramesUntilStopped(0), 2000, 100);
}

TEST_F(SoundSealTest, PanAndVolume) {
  Open();
  const int32_t s = AddConstant(200000);
  struct Case {
    int32_t pan;
    int side;  // -1 left, 0 centre, 1 right
  };
  // Hard left must leave the right channel under 2% of the left, hard right the reverse, and the
  // centre within 5% of equal.
  for (const Case& c : {Case{0, -1}, Case{128, 0}, Case{255, 1}}) {
    SCOPED_TRACE(c.pan);
    sound.StopAllVoices();
    ASSERT_TRUE(sound.PlaySample(s, 0, 63, c.pan));
    const auto [l, r] = Energy(2000);
    ASSERT_GT(l + r, 0);
    if (c.side < 0) {
      EXPECT_LT(r, l * 0.02);
    } else if (c.side > 0) {
      EXPECT_LT(l, r * 0.02);
    } else {
      EXPECT_NEAR(l / r, 1.0, 0.05);
    }
  }
  sound.StopAllVoices();
  ASSERT_TRUE(sound.PlaySample(s, 0, 0, 128));
  const auto [l0, r0] = Energy(2000);
  EXPECT_EQ(l0 + r0, 0);
  // Volume set while playing takes effect.
  ASSERT_TRUE(sound.SetVoiceVolume(0, 63));
  const auto [l1, r1] = Energy(2000);
  EXPECT_GT(l1 + r1, 0);
  // A negative volume gives silence.
  ASSERT_TRUE(sound.SetVoiceVolume(0, -5));
  const auto [l2, r2] = Energy(2000);
  EXPECT_EQ(l2 + r2, 0);
}

TEST_F(SoundSealTest, LoopedSampleKeepsPlaying) {
  Open();
  const int32_t s = AddConstant(500);
  // Looping runs to the last frame: a 500-frame sample gets loopEnd 499.
  ASSERT_TRUE(sound.SetSampleLoop(s, true));
  EXPECT_EQ(sound.SampleRecord(s)->loopEnd, 499u);
  ASSERT_TRUE(sound.PlaySample(s, 0, 63, 128));
  // 10000 frames is twenty passes through the sample, so without the loop the voice would have
  // stopped.
  seal::AdvanceNullOutput(10000);
  EXPECT_TRUE(sound.IsVoicePlaying(0));
  const auto [l, r] = Energy(1000);
  EXPECT_GT(l + r, 0);
  // Loop off affects voices started later only.
  ASSERT_TRUE(sound.SetSampleLoop(s, false));
  EXPECT_TRUE(sound.IsVoicePlaying(0));
  ASSERT_TRUE(sound.PlaySample(s, 0, 63, 128));
  EXPECT_EQ(sound.GetLastVoice(), 1);
  EXPECT_LE(FramesUntilStopped(1), 600);
  EXPECT_TRUE(sound.IsVoicePlaying(0));
}

TEST_F(SoundSealTest, InvalidIndexesChangeNothing) {
  Open();
  // With 8 voices open, voice 8 is out of range. Module slots run from 0 to 3, since Open asks for
  // 4, and sample 0 does not exist yet.
  EXPECT_FALSE(sound.SetVoicePan(8, 0));
  EXPECT_FALSE(sound.SetVoiceVolume(-1, 0));
  EXPECT_FALSE(sound.SetVoiceFrequency(0, -1));
  EXPECT_FALSE(sound.StopVoice(8));
  EXPECT_FALSE(sound.IsVoicePlaying(8));
  EXPECT_EQ(sound.GetVoiceSample(8), -1);
  EXPECT_FALSE(sound.SetSampleLoop(0, true));
  EXPECT_FALSE(sound.LoadModule("x.mod", 0, 4));
  EXPECT_FALSE(sound.FreeModule(-1));
  EXPECT_FALSE(sound.PlayModule(4));
  EXPECT_FALSE(sound.SetVoicePosition(8, 0, 0, 0));
  EXPECT_FALSE(sound.SetVoice3D(8, nullptr, nullptr, 1, 1, 1));
  EXPECT_FALSE(sound.PlaceVoiceAtListener(-1));
  // On an object that was never initialised, every call fails or returns 0.
  SoundSEAL closed;
  EXPECT_FALSE(closed.StopAllVoices());
  EXPECT_FALSE(closed.PauseModule(true));
  EXPECT_FALSE(closed.LoadModule("x.mod", 0, 0));
  EXPECT_EQ(closed.GetModulePosition(), 0);
}

TEST_F(SoundSealTest, ModuleLoadsPlaysAndReportsRestart) {
  const std::string path = WriteFile("tune.mod", FourChannelMod());
  const std::string xm = WriteFile("tune.xm", SilentXm(3, 2));
  Open();
  {
    plat::DebugCaptureScope capture;
    // Each load writes one debug line with the restart value from the file: 0 for the MOD and 2
    // for the XM built here.
    ASSERT_TRUE(sound.LoadModule(path.c_str(), 0, 1));
    EXPECT_EQ(capture.text, "nRestart is 0\n");
    capture.text.clear();
    ASSERT_TRUE(sound.LoadModule(xm.c_str(), 0, 2));
    EXPECT_EQ(capture.text, "nRestart is 2\n");
  }
  // Read, then set back to the start.
  ASSERT_NE(sound.ModuleRecord(2), nullptr);
  EXPECT_EQ(sound.ModuleRecord(2)->restart, 0);
  ASSERT_NE(sound.ModuleRecord(1), nullptr);
  EXPECT_EQ(sound.ModuleRecord(1)->restart, 0);
  EXPECT_TRUE(sound.FreeModule(2));
  EXPECT_FALSE(sound.PlayModule(0));  // empty slot
  ASSERT_TRUE(sound.PlayModule(1));
  // The module volume range is 0 to 63: 64 and -1 are refused.
  EXPECT_FALSE(sound.SetModuleVolume(64));
  EXPECT_FALSE(sound.SetModuleVolume(-1));
  EXPECT_TRUE(sound.SetModuleVolume(63));
  // One second of output, 22050 frames, must carry some sound from the song.
  const auto [l, r] = Energy(22050);
  EXPECT_GT(l + r, 0);
  ASSERT_TRUE(sound.PauseModule(true));
  const auto [pl, pr] = Energy(4000);
  EXPECT_EQ(pl + pr, 0);
  ASSERT_TRUE(sound.PauseModule(false));
  EXPECT_GT(Energy(4000).first, 0);
  EXPECT_GE(sound.GetModulePosition(), 0);
  EXPECT_TRUE(sound.StopModule());
  const auto [sl, sr] = Energy(4000);
  EXPECT_EQ(sl + sr, 0);
  // Loading over a slot replaces what it held; a bad file empties it.
  ASSERT_TRUE(sound.LoadModule(path.c_str(), 0, 1));
  EXPECT_EQ(seal::GetCounts().modules, 1u);
  const std::string bad = WriteFile("bad.mod", Bytes(100, 7));
  EXPECT_FALSE(sound.LoadModule(bad.c_str(), 0, 1));
  EXPECT_EQ(sound.ModuleRecord(1), nullptr);
  EXPECT_EQ(seal::GetCounts().modules, 0u);
  EXPECT_FALSE(sound.FreeModule(1));
}

TEST_F(SoundSealTest, ModuleAtFileOffset) {
  Bytes file(300, 0xEE);
  const Bytes mod = FourChannelMod();
  file.insert(file.end(), mod.begin(), mod.end());
  const std::string path = WriteFile("packed.dat", file);
  Open();
  // At offset 0 the loader finds only filler; the module starts 300 bytes in.
  EXPECT_FALSE(sound.LoadModule(path.c_str(), 0, 0));
  ASSERT_TRUE(sound.LoadModule(path.c_str(), 300, 0));
  // A refused load empties the slot like a failed one.
  EXPECT_FALSE(sound.LoadModule(path.c_str(), -1, 0));
  EXPECT_EQ(sound.ModuleRecord(0), nullptr);
  ASSERT_TRUE(sound.LoadModule(path.c_str(), 300, 0));
  EXPECT_FALSE(sound.LoadModule(nullptr, 0, 0));
  EXPECT_EQ(sound.ModuleRecord(0), nullptr);
  EXPECT_EQ(seal::GetCounts().modules, 0u);
  ASSERT_TRUE(sound.LoadModule(path.c_str(), 300, 0));
  EXPECT_TRUE(sound.FreeModule(0));
  EXPECT_EQ(sound.ModuleRecord(0), nullptr);
}

TEST_F(SoundSealTest, ThreeDVolumePanAndDoppler) {
  Open();
  // A source rate of 20000 makes the frequency checks easy to work out by hand.
  const int32_t s = AddConstant(200000, 100, 20000);
  auto info = [&](int32_t v) {
    seal::VoiceInfo i;
    EXPECT_EQ(seal::GetVoiceInfo(sound.Voice(v)->handle, &i), seal::kOk);
    return i;
  };
  ASSERT_TRUE(sound.PlaySample(s, 0, 63, 128));
  // The 3-D volume maps a factor onto a 64-step scale, so gain 0.5 inside the minimum distance
  // gives 0.5 × 64 = 32.
  ASSERT_TRUE(sound.SetVoiceGain(0, 0.5f));
  // Inside the minimum distance: min(1, gain x volume3D) -> 32.
  ASSERT_TRUE(sound.SetVoicePosition(0, 10, 0, 0));
  ASSERT_TRUE(sound.Update3D());
  EXPECT_EQ(info(0).volume, 32u);
  // Twice the minimum distance: half that.
  ASSERT_TRUE(sound.SetVoicePosition(0, 150, 0, 0));
  sound.Update3D();
  EXPECT_EQ(info(0).volume, 16u);
  // Beyond the maximum: the volume at the maximum.
  ASSERT_TRUE(sound.SetVoicePosition(0, 5000, 0, 0));
  sound.Update3D();
  // Distance stops counting at the maximum: 0.5 × 75 / 500 × 64 = 4.8, truncated to 4.
  EXPECT_EQ(info(0).volume, uint32_t(0.5 * 75 / 500 * 64));
  // Along R (the x axis with zero angles) pans right, opposite left.
  EXPECT_EQ(info(0).panning, 255u);
  ASSERT_TRUE(sound.SetVoicePosition(0, -100, 0, 0));
  sound.Update3D();
  EXPECT_EQ(info(0).panning, 0u);
  // At rest: doppler 1, frequency = base x pitch x pitchFactor.
  ASSERT_TRUE(sound.SetVoicePitch(0, 1.5f));
  ASSERT_TRUE(sound.SetPitchFactor(0.5f));
  sound.Update3D();
  // 20000 × 1.5 × 0.5 = 15000.
  EXPECT_EQ(info(0).frequency, 15000u);
  // Approaching at 34 units/s: doppler 1 - 3.4 x 10 / 340 = 0.9.
  ASSERT_TRUE(sound.SetPitchFactor(1.0f));
  ASSERT_TRUE(sound.SetVoicePitch(0, 1.0f));
  // The voice sits at x = -100 and moves toward the listener at the origin. Dividing 20000 by the
  // doppler of 0.9 gives about 22222.
  ASSERT_TRUE(sound.SetVoiceVelocity(0, 34, 0, 0));
  sound.Update3D();
  EXPECT_NEAR(double(info(0).frequency), 20000 / 0.9, 2);
  // The 3-D volume factor scales the gain.
  ASSERT_TRUE(sound.Set3DVolume(0.5f));
  // With the 3-D factor at 0.5 and gain 1, a voice at the listener's place gives 1 × 0.5 × 64 =
  // 32.
  ASSERT_TRUE(sound.SetVoice3D(0, std::array<float, 3>{0, 0, 0}.data(), nullptr, 1.0f, 1.0f, 1.0f));
  sound.Update3D();
  EXPECT_EQ(info(0).volume, 32u);
  // A listener turned by 90 degrees (gamma) has R along -y.
  const float turn[3] = {0, 0, float(M_PI / 2)};
  sound.SetListenerOrientation(turn);
  sound.SetVoicePosition(0, 0, -50, 0);
  sound.Update3D();
  EXPECT_EQ(info(0).panning, 254u);  // 0.5 + 0.5 x cos(tiny) truncated
  // Distances scale the defaults; the listener's place can be copied.
  ASSERT_TRUE(sound.SetDefaultDistances(10, 20));
  ASSERT_TRUE(sound.SetVoiceDistances(0, 2, 3));
  // 10 × 2 = 20 and 20 × 3 = 60.
  EXPECT_EQ(sound.Voice(0)->minDistance, 20.0f);
  EXPECT_EQ(sound.Voice(0)->maxDistance, 60.0f);
  const float lp[3] = {1, 2, 3}, lv[3] = {4, 5, 6};
  sound.SetListenerPosition(lp);
  sound.SetListenerVelocity(lv);
  // A null position leaves the listener where it was. The voice is then placed at z = 3 and picks
  // up the listener's velocity of 4 along x.
  sound.SetListenerPosition(nullptr);
  ASSERT_TRUE(sound.PlaceVoiceAtListener(0));
  EXPECT_EQ(sound.Voice(0)->posZ, 3.0f);
  EXPECT_EQ(sound.Voice(0)->velX, 4.0f);
  // A NaN position does not upset the volume or pan.
  sound.SetVoicePosition(0, std::nanf(""), 0, 0);
  EXPECT_TRUE(sound.Update3D());
}

TEST_F(SoundSealTest, StreamPlaysPausesAndResumes) {
  // 16-bit mono ramp that repeats every 256 samples.
  std::vector<int16_t> pcm(100000);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t((int(i % 256) - 128) * 100);
  const std::string path = WriteFile("stream.wav", Wave(1, 22050, 16, Pcm16(pcm)));
  Open();
  WaveBuffer buffer;
  // StartStream fails until the buffer has a stream open.
  EXPECT_FALSE(sound.StartStream(buffer));  // nothing open
  ASSERT_EQ(buffer.OpenStream(path.c_str(), 0), 1);
  ASSERT_TRUE(sound.StartStream(buffer));
  // StartStream claims no voice; the first UpdateStream does. Right after the start, the tail
  // silence equals kStreamBytes.
  EXPECT_EQ(sound.StreamVoice(), -1);
  EXPECT_EQ(buffer.tailSilence, SoundSEAL::kStreamBytes);
  ASSERT_TRUE(sound.UpdateStream(buffer));
  const int32_t v = sound.StreamVoice();
  ASSERT_GE(v, 0);
  EXPECT_TRUE(sound.IsVoicePlaying(v));
  EXPECT_EQ(sound.Voice(v)->isStream, 1);
  const auto [l, r] = Energy(5000);
  EXPECT_GT(l, 0);
  // The mono source is played equally in both channels.
  EXPECT_NEAR(l / r, 1.0, 0.05);

  // Pausing releases the voice. A second pause, and any update while paused, return false.
  ASSERT_TRUE(sound.PauseStream(true));
  EXPECT_FALSE(sound.PauseStream(true));
  EXPECT_EQ(sound.StreamVoice(), -1);
  EXPECT_FALSE(sound.IsVoicePlaying(v));
  EXPECT_FALSE(sound.UpdateStream(buffer));  // paused
  ASSERT_TRUE(sound.PauseStream(false));
  ASSERT_TRUE(sound.UpdateStream(buffer));
  const int32_t v2 = sound.StreamVoice();
  ASSERT_GE(v2, 0);
  uint32_t pos = 0;
  ASSERT_EQ(seal::GetVoicePosition(sound.Voice(v2)->handle, &pos), seal::kOk);
  // The position counts bytes: 5000 frames of 16-bit mono are 10000 bytes. The stream resumes
  // where it was paused.
  EXPECT_NEAR(double(pos), 5000 * 2, 200);  // where it was paused
  EXPECT_FALSE(sound.PauseStream(false));   // plays

  // The stream voice is left alone by 3-D placement.
  seal::VoiceInfo before;
  seal::GetVoiceInfo(sound.Voice(v2)->handle, &before);
  sound.SetVoicePosition(v2, 1000, 0, 0);
  sound.Update3D();
  seal::VoiceInfo after;
  seal::GetVoiceInfo(sound.Voice(v2)->handle, &after);
  EXPECT_EQ(after.panning, before.panning);
  EXPECT_EQ(after.volume, before.volume);

  EXPECT_TRUE(sound.StopStream());
  EXPECT_FALSE(sound.StopStream());
  EXPECT_FALSE(sound.IsVoicePlaying(v2));
  EXPECT_FALSE(sound.UpdateStream(buffer));
}

// The two effects are panned hard left, so any sound on the right can only come from the stream.
TEST_F(SoundSealTest, StreamWaitsWhileEveryVoiceIsBusy) {
  const std::string path = WriteFile("s8.wav", Wave(2, 22050, 8, Bytes(60000, 200)));
  Open(2);
  const int32_t s = AddConstant(200000);
  ASSERT_TRUE(sound.PlaySample(s, 0, 63, 0));
  ASSERT_TRUE(sound.PlaySample(s, 0, 63, 0));
  WaveBuffer buffer;
  ASSERT_EQ(buffer.OpenStream(path.c_str(), 0), 1);
  ASSERT_TRUE(sound.StartStream(buffer));
  // With no free voice, updates fail and the stream stays voiceless. Pausing fails too, since
  // there is no voice to pause.
  EXPECT_FALSE(sound.UpdateStream(buffer));
  EXPECT_EQ(sound.StreamVoice(), -1);
  EXPECT_FALSE(sound.UpdateStream(buffer));
  EXPECT_FALSE(sound.PauseStream(true));
  // A voice frees up: the stream takes it on the next update.
  ASSERT_TRUE(sound.StopVoice(1));
  ASSERT_TRUE(sound.UpdateStream(buffer));
  EXPECT_EQ(sound.StreamVoice(), 1);
  sound.StopVoice(0);
  const auto [l, r] = Energy(2000);
  EXPECT_GT(r, 0);
  // The stereo source has equal channels, and only the stream is left playing.
  EXPECT_NEAR(l / r, 1.0, 0.05);
}

TEST_F(SoundSealTest, StreamEndsInSilence) {
  const std::string path = WriteFile("short.wav", Wave(1, 22050, 16, Pcm16(std::vector<int16_t>(3000, 8000))));
  Open();
  WaveBuffer buffer;
  ASSERT_EQ(buffer.OpenStream(path.c_str(), 0), 1);
  ASSERT_TRUE(sound.StartStream(buffer));
  // Each round refills the ring and then mixes 4096 frames. The limit of 40 rounds stops a stream
  // that never reports finished.
  for (int i = 0; i < 40 && !buffer.IsStreamFinished(); ++i) {
    sound.UpdateStream(buffer);
    seal::AdvanceNullOutput(4096);
  }
  EXPECT_TRUE(buffer.IsStreamFinished());
  sound.UpdateStream(buffer);
  // After the source runs out, the ring delivers only silence.
  const auto [l, r] = Energy(10000);
  EXPECT_EQ(l + r, 0);
}

TEST_F(SoundSealTest, VolumeFactorsClamp) {
  Open();
  const int32_t s = AddConstant(100000);
  // The sample volume is clamped to between 0 and 1: 2 gives 63, while -1 and NaN give 0. For NaN,
  // v > 1 is false, so 0 is expected.
  for (float v : {2.0f, -1.0f, std::nanf("")}) {
    sound.StopAllVoices();
    EXPECT_TRUE(sound.SetSampleVolume(v));
    ASSERT_TRUE(sound.PlaySample(s, 0, 63, 128));
    seal::VoiceInfo i;
    seal::GetVoiceInfo(sound.Voice(0)->handle, &i);
    EXPECT_EQ(i.volume, v > 1 ? 63u : 0u);
  }
  // Out-of-range stream and 3-D volumes are accepted as well.
  EXPECT_TRUE(sound.SetStreamVolume(3));
  EXPECT_TRUE(sound.Set3DVolume(-3));
}

// The SDL output (the dummy driver under ctest): effects and a module play in
// real time, a short effect frees its voice, and repeated open/close cycles
// work.
TEST_F(SoundSealTest, SdlOutputPlaysAndCycles) {
  // Only this test uses SDL; the next test's SetUp selects the null output again.
  seal::SelectOutput(seal::Output::kSdl);
  const std::string mod = WriteFile("m.mod", FourChannelMod());
  for (int cycle = 0; cycle < 3; ++cycle) {
    ASSERT_TRUE(sound.Init(true, 22050, 8, 2, 4, 8, 16)) << cycle;
    // 1100 frames at 22050 Hz is about 50 ms.
    const int32_t s = AddConstant(1100);  // 50 ms
    ASSERT_TRUE(sound.LoadModule(mod.c_str(), 0, 0));
    ASSERT_TRUE(sound.PlayModule(0));
    ASSERT_TRUE(sound.PlaySample(s, 0, 63, 128));
    const auto start = std::chrono::steady_clock::now();
    // Playback here runs in real time, so the test polls every 5 ms and gives up after five
    // seconds.
    while (sound.IsVoicePlaying(0) && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(sound.IsVoicePlaying(0));
    EXPECT_TRUE(sound.PauseModule(true));
    EXPECT_TRUE(sound.PauseModule(false));
    EXPECT_TRUE(sound.Shutdown());
    EXPECT_FALSE(seal::GetCounts().deviceOpen);
  }
}

// Refilled piece by piece while it plays, the ring delivers the source in
// order across many wraps, then silence.
TEST_F(SoundSealTest, StreamDeliversTheSourceAcrossRingWraps) {
  // 300000 frames of 16-bit mono are 600000 bytes.
  const int frames = 300000;  // 600000 bytes: more than two rings
  std::vector<int16_t> pcm(static_cast<size_t>(frames));
  // The values stay between -20000 and 19980, well inside int16, and they do not repeat with the
  // ring's period.
  for (int i = 0; i < frames; ++i) pcm[size_t(i)] = int16_t(((i * 37) % 2000 - 1000) * 20);
  const std::string path = WriteFile("long.wav", Wave(1, 22050, 16, Pcm16(pcm)));
  Open();
  WaveBuffer buffer;
  ASSERT_EQ(buffer.OpenStream(path.c_str(), 0), 1);
  ASSERT_TRUE(sound.StartStream(buffer));
  std::vector<int16_t> out;
  // 200 steps of 2048 frames mix 409600 frames, more than the source plus the 10000 frames of
  // silence checked at the end. Only the left channel is kept.
  for (int step = 0; step < 200; ++step) {
    sound.UpdateStream(buffer);
    seal::AdvanceNullOutput(2048);
    const std::vector<int16_t> got = seal::TakeNullOutputSamples();
    for (size_t i = 0; i < got.size(); i += 2) out.push_back(got[i]);
  }
  ASSERT_GE(out.size(), size_t(frames) + 10000);
  // Volume 63 of 64 at the centre: every frame is the source scaled.
  for (int i = 0; i < frames; ++i) {
    const double want = pcm[size_t(i)] * 63.0 / 64.0;
    // The tolerance is 2 plus 2% of the expected value, which leaves room for the mixer's
    // rounding.
    ASSERT_NEAR(out[size_t(i)], want, 2 + std::abs(want) * 0.02) << i;
  }
  // After the last source frame, every frame must be exactly zero.
  for (size_t i = size_t(frames); i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
}

// The position follows the song's orders; LoadModule's restart position 0
// sends the song back to its first order when it ends.
TEST_F(SoundSealTest, ModulePositionFollowsOrdersAndRestart) {
  const std::string xm = WriteFile("orders.xm", SilentXm(3, 2));
  Open();
  ASSERT_TRUE(sound.LoadModule(xm.c_str(), 0, 0));
  ASSERT_TRUE(sound.PlayModule(0));
  // 64 rows at speed 6 and 125 BPM: 7.68 s per order.
  const uint32_t order = uint32_t(7.68 * 22050);
  std::vector<int32_t> seen;
  // Moving half an order first makes each reading fall in the middle of an order, away from its
  // edges.
  seal::AdvanceNullOutput(order / 2);
  for (int i = 0; i < 4; ++i) {
    seen.push_back(sound.GetModulePosition());
    seal::AdvanceNullOutput(order);
    // Discards the captured output so it does not build up over the run.
    seal::TakeNullOutputBytes();
  }
  // The fourth reading is 0, not the 2 stored in the file, because LoadModule set the restart
  // position to 0.
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 0}));
}
