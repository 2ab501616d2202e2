/*
 * Wraps the seal sound library. Init opens a device and makes module slots, voice records that
 * each hold a library voice, and sample slots; Shutdown releases them and zeroes the counts.
 * Samples fill their slots in order and are known by their index, and PlaySample uses the first
 * stopped voice as long as reservedVoices voices stay free. Update3D sets the volume, pan and
 * frequency of playing non-stream voices from their records and the listener. A stream is a
 * looping ring sample that UpdateStream refills from a WaveBuffer behind the play position,
 * starting it on a free voice whenever it is not playing.
 */
#include "audio/sound_seal.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "audio/refused_file.h"
#include "audio/wave_buffer.h"
#include "platform/debug.h"

namespace seal = plat::seal;

namespace {

// Float to integer, truncating toward zero; NaN gives 0 and values beyond
// the int32 range give its ends.
int32_t Trunc(double v) {
  if (std::isnan(v)) return 0;
  // The bounds are checked before the cast, because converting a double outside the int32 range to
  // an integer is undefined behaviour.
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return int32_t(v);
}

float Clamp01(float v) {
  // NaN is tested first because std::clamp compares NaN false both ways and would hand it back
  // unchanged; otherwise 1.5 gives 1 and -0.2 gives 0.
  if (std::isnan(v)) return 0.0f;
  return std::clamp(v, 0.0f, 1.0f);
}

// Unsigned 8-bit to signed: byte - 127, so 127 is the zero line; 255 would
// wrap round to -128, so it is held at +127.
void FillUnsigned8(void* out, const void* in, int32_t length) {
  const uint8_t* src = static_cast<const uint8_t*>(in);
  int8_t* dst = static_cast<int8_t*>(out);
  for (int32_t i = 0; i < length; ++i) dst[i] = int8_t(std::min(int(src[i]) - 127, 127));
}

// Used where the input already has the record's layout: signed 8-bit bytes, and 16-bit WAVE data.
// length counts bytes.
void FillCopy(void* out, const void* in, int32_t length) { std::memcpy(out, in, size_t(length)); }

// 8-bit WAVE data is unsigned with 128 as the zero line.
void FillFromUnsigned8(void* out, const void* in, int32_t length) {
  const uint8_t* src = static_cast<const uint8_t*>(in);
  uint8_t* dst = static_cast<uint8_t*>(out);
  // The uint8 wraparound flips the top bit: 128 becomes 0, 0 becomes 128 (-128 read as signed),
  // and 255 becomes 127.
  for (int32_t i = 0; i < length; ++i) dst[i] = uint8_t(src[i] - 128);
}

// Fades the first and last 16 frames of a loaded sample in, and out, sample
// by sample in the record's own format: value i of the fade becomes
// (i * value) >> 4.
void FadeEnds(seal::Sample* s) {
  if (!s->data) return;
  const bool wide = (s->format & seal::kFormat16Bit) != 0;
  const uint32_t channels = (s->format & seal::kFormatStereo) ? 2 : 1;
  const uint32_t bytesPerFrame = channels * (wide ? 2 : 1);
  // length is in bytes, so it is divided by the frame size: 4000 bytes of 16-bit stereo (4 bytes a
  // frame) give 1000 frames.
  const uint32_t frames = s->length / bytesPerFrame;
  // With 32 frames or fewer the two 16-frame fades would meet or overlap, so such samples are left
  // unfaded.
  if (frames <= 32) return;
  auto fade = [&](uint32_t frame, int32_t i) {
    for (uint32_t c = 0; c < channels; ++c) {
      const uint32_t index = frame * channels + c;
      if (wide) {
        int16_t v;
        // Copying the 16-bit value in and out with memcpy means no alignment of data is needed.
        std::memcpy(&v, static_cast<uint8_t*>(s->data) + 2 * index, 2);
        // Example: fade step 8 on a value of 1000 gives 8000 >> 4 = 500, and step 0 gives 0.
        v = int16_t((i * int32_t(v)) >> 4);
        std::memcpy(static_cast<uint8_t*>(s->data) + 2 * index, &v, 2);
      } else {
        int8_t* p = static_cast<int8_t*>(s->data) + index;
        *p = int8_t((i * int32_t(*p)) >> 4);
      }
    }
  };
  // Frame i from each end is scaled by i/16: the first and last frames become silent, and frames
  // 15 from each end keep 15/16 of their value.
  for (int32_t i = 0; i < 16; ++i) {
    fade(uint32_t(i), i);
    fade(frames - 1 - uint32_t(i), i);
  }
}

// The kinds of file the library loads, for the debug line of one it refused.
constexpr audio::FileKind kSoundFile{"sound", "a PCM WAVE file", seal::kMaxWaveFileBytes};
constexpr audio::FileKind kModuleFile{"module", "a MOD, XM or S3M module", seal::kMaxModuleFileBytes};

float Distance(const float* a, const float* b) {
  const double dx = double(a[0]) - b[0], dy = double(a[1]) - b[1], dz = double(a[2]) - b[2];
  return float(std::sqrt(dx * dx + dy * dy + dz * dz));
}

}  // namespace

SoundSEAL::~SoundSEAL() {
  plat::DebugOutput("Sound destructor called, freeing SEAL.\n");
  Shutdown();
}

bool SoundSEAL::Init(bool alternativeDriver, int32_t rate, int32_t bits, int32_t moduleSlots, int32_t sampleSlots,
                     int32_t voicesWanted, int32_t openVoices) {
  // Anything left from an earlier Init is released first, so Init can be called again to reopen
  // with new settings.
  Shutdown();
  device.deviceId = seal::kDefaultDevice;
  // The device always opens in stereo. Only bits == 16 selects 16-bit output; any other value
  // gives 8-bit.
  device.format = uint16_t(seal::kFormatStereo | (bits == 16 ? seal::kFormat16Bit : 0));
  // A rate of 0 or below means 44100.
  if (rate <= 0) rate = 44100;
  // A rate the description cannot hold is passed as its largest value, which
  // the library refuses like any other rate it cannot play.
  device.rate = uint16_t(std::min<int32_t>(rate, 0xFFFF));

  openVoices = std::min<int32_t>(openVoices, 32);
  voicesWanted = std::min<int32_t>(voicesWanted, 32);
  // Both counts are capped at 32, and at least as many library voices are opened as records are
  // made: voicesWanted 40 and openVoices 8 give 32 and 32.
  openVoices = std::max(openVoices, voicesWanted);

  const uint32_t devices = seal::GetDeviceCount();
  // The search picks the first device whose product id is 256 with alternativeDriver, or 260
  // without it. With no match the default device stays chosen.
  const uint16_t wanted = alternativeDriver ? 256 : 260;
  for (uint32_t i = 0; i < devices; ++i) {
    seal::DeviceCaps caps;
    if (seal::GetDeviceCaps(i, &caps) != seal::kOk) continue;
    // productName may fill its array with no terminator, so it is copied into a buffer one byte
    // longer and ended by hand.
    char name[sizeof caps.productName + 1];
    std::memcpy(name, caps.productName, sizeof caps.productName);
    name[sizeof caps.productName] = '\0';
    std::string line = std::string("Found Audio driver: ") + name + "\n";
    plat::DebugOutput(line.c_str());
    if (caps.productId == wanted) {
      device.deviceId = i;
      break;
    }
  }

  bool ok = seal::OpenDevice(&device) == seal::kOk;
  if (ok) {
    seal::SetDeviceSetting(1, 192);
    // Set as soon as the device opens, so that the Shutdown run on any later failure also closes
    // the device.
    deviceOpen = 1;
    if (moduleSlots > 0) {
      // The () sets every slot to null, which LoadModule, FreeModule and Shutdown rely on to tell
      // empty slots. With moduleSlots of 0 or below no table is made and Init goes on.
      modules = new (std::nothrow) seal::Module*[size_t(moduleSlots)]();
      if (modules) moduleSlotCount = moduleSlots;
      ok = modules != nullptr;
    }
  }
  // Unlike module slots, voices are required: a count of zero or less fails Init.
  if (ok) ok = voicesWanted > 0 && openVoices > 0;
  if (ok) {
    voices = new (std::nothrow) VoiceRecord[size_t(voicesWanted)];
    ok = voices != nullptr;
  }
  if (ok) {
    voiceCount = voicesWanted;
    // Records start with 1.0 distances rather than the defaults; PlaySample resets a record with
    // the defaults when it uses the voice.
    for (int32_t v = 0; v < voiceCount; ++v) ResetVoiceRecord(voices[v], false);
    ok = seal::OpenVoices(uint32_t(openVoices)) == seal::kOk;
    // openVoiceCount is set before any voice is created, so Shutdown closes the library's voices
    // even when a CreateVoice fails.
    if (ok) openVoiceCount = openVoices;
    // Stops at the first voice the library cannot create; Shutdown skips any record whose handle
    // is 0.
    for (int32_t v = 0; ok && v < voiceCount; ++v) ok = seal::CreateVoice(&voices[v].handle) == seal::kOk;
  }
  if (ok) ok = sampleSlots > 0;
  if (ok) {
    this->sampleSlots = new (std::nothrow) SampleSlot[size_t(sampleSlots)]();
    ok = this->sampleSlots != nullptr;
    if (ok) sampleSlotCount = sampleSlots;
  }
  // Shutdown checks each pointer and count on its own, so it can undo whatever part of the setup
  // was done.
  if (!ok) {
    Shutdown();
    return false;
  }
  plat::DebugOutput("SEAL Initialized.\n");
  return true;
}

// Release order: the module player, the voices, the library's voice set, the samples, the stream
// sample, and last the device. Returns false when no device was open, though the rest is still
// cleared.
bool SoundSEAL::Shutdown() {
  if (modules) {
    // Playback stops before any module is freed, so the module in play is never freed while it
    // plays.
    seal::StopModule();
    for (int32_t i = 0; i < moduleSlotCount; ++i)
      if (modules[i]) seal::FreeModuleFile(modules[i]);
    delete[] modules;
    modules = nullptr;
  }
  if (voices) {
    for (int32_t v = 0; v < voiceCount; ++v) {
      if (voices[v].handle == 0) continue;
      seal::StopVoice(voices[v].handle);
      seal::DestroyVoice(voices[v].handle);
    }
    delete[] voices;
    voices = nullptr;
  }
  if (openVoiceCount > 0) seal::CloseVoices();
  if (sampleSlots) {
    for (int32_t i = 0; i < sampleSlotCount; ++i) {
      seal::Sample* s = sampleSlots[i].sample;
      if (!s) continue;
      // Samples from LoadWaveFile go back through FreeWaveFile. Created samples were made here
      // with new, so their data is destroyed and the record is deleted.
      if (sampleSlots[i].fromFile) {
        seal::FreeWaveFile(s);
      } else {
        seal::DestroySampleData(s);
        delete s;
      }
    }
    delete[] sampleSlots;
    sampleSlots = nullptr;
  }
  if (streamSample) {
    seal::DestroySampleData(streamSample);
    delete streamSample;
    streamSample = nullptr;
  }
  streamActive = 0;
  streamWritePos = 0;
  streamPaused = 0;
  streamSavedPos = 0;
  streamVoice = -1;
  // Zeroing the counts makes later slot and voice range checks fail until the next Init.
  sampleCount = moduleSlotCount = sampleSlotCount = voiceCount = openVoiceCount = 0;
  if (!deviceOpen) return false;
  deviceOpen = 0;
  return seal::CloseDevice() == seal::kOk;
}

bool SoundSEAL::SetDefaultDistances(float minDistance, float maxDistance) {
  defaultMinDistance = minDistance;
  defaultMaxDistance = maxDistance;
  return true;
}

// ---- modules ---------------------------------------------------------------

bool SoundSEAL::LoadModule(const char* fileName, int32_t fileOffset, int32_t slot) {
  if (!ValidModuleSlot(slot)) return false;
  // The slot is emptied first: a load that fails for any reason leaves it empty.
  if (modules[slot]) {
    seal::FreeModuleFile(modules[slot]);
    modules[slot] = nullptr;
  }
  // A null name or a negative offset still leaves the slot emptied.
  if (!fileName || fileOffset < 0) return false;
  seal::Module* m = nullptr;
  const int loaded = seal::LoadModuleFile(fileName, uint32_t(fileOffset), &m);
  if (loaded != seal::kOk || !m) {
    // errno is passed right after the failed load; ReportRefusedFile uses it only for a kFileError
    // result.
    audio::ReportRefusedFile(kModuleFile, fileName, loaded, errno);
    return false;
  }
  modules[slot] = m;
  char line[64];
  std::snprintf(line, sizeof line, "nRestart is %d\n", int(m->restart));
  plat::DebugOutput(line);
  m->restart = 0;
  return true;
}

bool SoundSEAL::FreeModule(int32_t slot) {
  if (!ValidModuleSlot(slot) || !modules[slot]) return false;
  seal::FreeModuleFile(modules[slot]);
  modules[slot] = nullptr;
  return true;
}

bool SoundSEAL::PlayModule(int32_t slot) {
  if (!ValidModuleSlot(slot)) return false;
  // Whatever module is playing stops even when the chosen slot is empty, and false is then
  // returned.
  seal::StopModule();
  if (!modules[slot]) return false;
  return seal::PlayModule(modules[slot]) == seal::kOk;
}

bool SoundSEAL::PauseModule(bool pause) {
  if (!deviceOpen || !modules) return false;
  return (pause ? seal::PauseModule() : seal::ResumeModule()) == seal::kOk;
}

bool SoundSEAL::StopModule() { return seal::StopModule() == seal::kOk; }

int32_t SoundSEAL::GetModulePosition() {
  uint32_t order = 0;
  if (seal::GetModulePosition(&order) != seal::kOk) return 0;
  return int32_t(order);
}

bool SoundSEAL::SetModuleVolume(int32_t volume) {
  // The unsigned cast turns negatives into huge values, so one compare allows only 0..63: both -1
  // and 64 fail.
  if (uint32_t(volume) >= 64) return false;
  return seal::SetModuleVolume(uint32_t(volume)) == seal::kOk;
}

// ---- samples ---------------------------------------------------------------

bool SoundSEAL::AddCreatedSample(int32_t length, int32_t rate, uint16_t format,
                                 void (*fill)(void*, const void*, int32_t), const void* in) {
  // sampleCount is both the number of slots used and the index of the next one, so once the table
  // is full no more samples are added.
  if (!sampleSlots || sampleCount >= sampleSlotCount || !in || length <= 0) return false;
  // The record keeps the rate in 16 bits; a rate beyond that cannot be played.
  if (rate <= 0 || rate > 0xFFFF) return false;
  seal::Sample* s = new (std::nothrow) seal::Sample;
  if (!s) return false;
  s->length = uint32_t(length);
  s->rate = uint16_t(rate);
  s->format = format;
  // If the library cannot make the data, only the record allocated here is deleted.
  if (seal::CreateSampleData(s) != seal::kOk || !s->data) {
    delete s;
    return false;
  }
  // fill writes into the buffer the library made, and WriteSampleData then hands those bytes to
  // the library.
  fill(s->data, in, length);
  if (seal::WriteSampleData(s, 0, uint32_t(length)) != seal::kOk) {
    seal::DestroySampleData(s);
    delete s;
    return false;
  }
  sampleSlots[sampleCount].sample = s;
  sampleSlots[sampleCount].fromFile = 0;
  ++sampleCount;
  return true;
}

bool SoundSEAL::CreateSample8(const uint8_t* data, int32_t length, int32_t rate) {
  // Format 0 makes the record 8-bit mono with no loop.
  return AddCreatedSample(length, rate, 0, FillUnsigned8, data);
}

bool SoundSEAL::CreateSample(const int8_t* data, int32_t length, int32_t rate) {
  return AddCreatedSample(length, rate, 0, FillCopy, data);
}

bool SoundSEAL::CreateSampleFromWave(const WaveBuffer& buffer) {
  const bool eight = buffer.format.bitsPerSample == 8;
  uint16_t format = 0;
  if (!eight) format |= seal::kFormat16Bit;
  if (buffer.format.channels == 2) format |= seal::kFormatStereo;
  const uint32_t rate = buffer.format.samplesPerSec;
  // A rate above 0xFFFF is passed as 0x10000 so that AddCreatedSample refuses it, rather than a
  // cast wrapping it: 70000 would become 4464.
  return AddCreatedSample(buffer.sizeBytes, rate > 0xFFFF ? 0x10000 : int32_t(rate), format,
                          eight ? FillFromUnsigned8 : FillCopy, buffer.samples);
}

bool SoundSEAL::LoadSample(const char* fileName, int32_t fileOffset) {
  if (!sampleSlots || sampleCount >= sampleSlotCount) return false;
  if (!fileName || !fileName[0] || fileOffset < 0) return false;
  // Names longer than 1023 characters are refused before the library sees them, and no slot is
  // taken.
  if (std::strlen(fileName) > 1023) return false;
  seal::Sample* s = nullptr;
  const int loaded = seal::LoadWaveFile(fileName, uint32_t(fileOffset), &s);
  if (loaded != seal::kOk || !s) {
    audio::ReportRefusedFile(kSoundFile, fileName, loaded, errno);
    // The slot stays empty but is taken, so the samples loaded after this one
    // keep the numbers their callers know them by.
    sampleSlots[sampleCount].sample = nullptr;
    sampleSlots[sampleCount].fromFile = 0;
    ++sampleCount;
    return false;
  }
  FadeEnds(s);
  // FadeEnds changes only the bytes in memory, so the faded data is written back to the library.
  if (s->data) seal::WriteSampleData(s, 0, s->length);
  sampleSlots[sampleCount].sample = s;
  sampleSlots[sampleCount].fromFile = 1;
  ++sampleCount;
  return true;
}

int32_t SoundSEAL::GetSampleRate(int32_t sample) {
  // An empty slot reports rate 0, as does any number outside the table.
  if (!ValidSample(sample) || !sampleSlots[sample].sample) return 0;
  return sampleSlots[sample].sample->rate;
}

int32_t SoundSEAL::GetSampleLength(int32_t sample) {
  if (!ValidSample(sample) || !sampleSlots[sample].sample) return 0;
  return int32_t(sampleSlots[sample].sample->length);
}

bool SoundSEAL::SetSampleLoop(int32_t sample, bool on) {
  if (!ValidSample(sample) || !sampleSlots[sample].sample) return false;
  seal::Sample* s = sampleSlots[sample].sample;
  // Only the record changes; no library call is made. On, the loop spans the whole sample from 0
  // to length - 1; off, both loop points go to 0.
  if (on) {
    s->format |= seal::kFormatLoop;
    s->loopStart = 0;
    s->loopEnd = s->length - 1;
  } else {
    s->format &= uint16_t(~seal::kFormatLoop);
    s->loopStart = 0;
    s->loopEnd = 0;
  }
  return true;
}

int32_t SoundSEAL::GetSampleCount() { return sampleCount; }

// ---- voices ----------------------------------------------------------------

bool SoundSEAL::VoiceStopped(int32_t voice) {
  int stopped = 0;
  // There is no range check here, so callers pass an index below voiceCount. A failed status query
  // counts as not stopped, so that voice is never taken as free.
  return seal::GetVoiceStatus(voices[voice].handle, &stopped) == seal::kOk && stopped != 0;
}

void SoundSEAL::ResetVoiceRecord(VoiceRecord& r, bool defaults) {
  r.posX = r.posY = r.posZ = 0;
  r.velX = r.velY = r.velZ = 0;
  r.minDistance = defaults ? defaultMinDistance : 1.0f;
  r.maxDistance = defaults ? defaultMaxDistance : 1.0f;
  r.gain = r.pitch = r.factor = 1.0f;
  r.isStream = 0;
}

bool SoundSEAL::PlaySample(int32_t sample, int32_t frequency, int32_t volume, int32_t pan) {
  if (voiceCount <= 0 || !ValidSample(sample) || !sampleSlots[sample].sample || frequency < 0) {
    lastVoice = -1;
    return false;
  }
  int32_t free = 0;
  int32_t first = -1;
  for (int32_t v = 0; v < voiceCount; ++v) {
    if (!VoiceStopped(v)) continue;
    if (first < 0) first = v;
    ++free;
  }
  // At least reservedVoices stopped voices stay free: with 3 stopped and reservedVoices 3 the
  // sample is refused, and with 4 it plays on the first stopped voice.
  if (free <= reservedVoices || first < 0) {
    lastVoice = -1;
    return false;
  }
  seal::Sample* s = sampleSlots[sample].sample;
  const seal::Voice h = voices[first].handle;
  seal::PrimeVoice(h, s);
  // A frequency of 0 plays the sample at its own rate.
  seal::SetVoiceFrequency(h, frequency == 0 ? s->rate : uint32_t(frequency));
  seal::SetVoicePanning(h, uint32_t(std::clamp(pan, 0, 255)));
  // Volume is clamped to 0..63, scaled by sampleVolume (0..1) and clamped again: volume 50 at
  // sampleVolume 0.5 gives 25.
  seal::SetVoiceVolume(h, uint32_t(std::clamp(Trunc(std::clamp(volume, 0, 63) * double(sampleVolume)), 0, 63)));
  seal::StartVoice(h);
  // The reset gives default distances and unit gain, pitch and factor, so 3-D settings from the
  // voice's last sound do not carry over. It also clears isStream.
  ResetVoiceRecord(voices[first], true);
  // If the stream held this voice, it loses it; the next UpdateStream sees the stream is not
  // playing and starts it on another stopped voice.
  if (first == streamVoice) streamVoice = -1;
  lastVoice = first;
  voiceSample[first] = sample;
  return true;
}

bool SoundSEAL::SetVoicePan(int32_t voice, int32_t pan) {
  if (!ValidVoice(voice)) return false;
  return seal::SetVoicePanning(voices[voice].handle, uint32_t(std::clamp(pan, 0, 255))) == seal::kOk;
}

bool SoundSEAL::SetVoiceVolume(int32_t voice, int32_t volume) {
  if (!ValidVoice(voice)) return false;
  const int32_t v = std::clamp(Trunc(std::clamp(volume, 0, 63) * double(sampleVolume)), 0, 63);
  return seal::SetVoiceVolume(voices[voice].handle, uint32_t(v)) == seal::kOk;
}

bool SoundSEAL::SetVoiceFrequency(int32_t voice, int32_t frequency) {
  if (!ValidVoice(voice) || frequency < 0) return false;
  return seal::SetVoiceFrequency(voices[voice].handle, uint32_t(frequency)) == seal::kOk;
}

bool SoundSEAL::StopVoice(int32_t voice) {
  if (!ValidVoice(voice)) return false;
  return seal::StopVoice(voices[voice].handle) == seal::kOk;
}

bool SoundSEAL::StopAllVoices() {
  // Returns false only when there are no voices. The result of each StopVoice is ignored.
  if (voiceCount <= 0) return false;
  for (int32_t v = 0; v < voiceCount; ++v) seal::StopVoice(voices[v].handle);
  return true;
}

int32_t SoundSEAL::GetVoiceCount() { return voiceCount; }
int32_t SoundSEAL::GetLastVoice() { return lastVoice; }

bool SoundSEAL::IsVoicePlaying(int32_t voice) {
  if (!ValidVoice(voice)) return false;
  int stopped = 0;
  // A failed status query reads as not playing.
  return seal::GetVoiceStatus(voices[voice].handle, &stopped) == seal::kOk && stopped == 0;
}

int32_t SoundSEAL::GetVoiceSample(int32_t voice) {
  if (!ValidVoice(voice)) return -1;
  return voiceSample[voice];
}

// ---- 3-D voices ------------------------------------------------------------

bool SoundSEAL::Update3D() {
  const double alpha = listenerOrient[0], beta = listenerOrient[1], gamma = listenerOrient[2];
  // right is the direction the pan is measured along; it is built from the three listener
  // orientation angles.
  const double right[3] = {std::cos(gamma) * std::cos(beta) - std::sin(beta) * std::sin(alpha) * std::sin(gamma),
                           -std::sin(gamma) * std::cos(alpha),
                           -(std::cos(beta) * std::sin(alpha) * std::sin(gamma) + std::cos(gamma) * std::sin(beta))};
  for (int32_t v = 0; v < voiceCount; ++v) {
    VoiceRecord& r = voices[v];
    // Stream voices and voices that are not playing are left as they are.
    if (r.isStream || v == streamVoice || !IsVoicePlaying(v)) continue;
    const float pos[3] = {r.posX, r.posY, r.posZ};
    const double d[3] = {double(pos[0]) - listenerPos[0], double(pos[1]) - listenerPos[1],
                         double(pos[2]) - listenerPos[2]};
    const double dist = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // The floor of 0.1 keeps the pan division finite when a voice sits on the listener.
    const double len = std::max(dist, 0.1);
    double g = std::min(1.0, double(r.gain) * volume3D);
    // Gain is capped at 1, then beyond minDistance it falls as minDistance over distance, with the
    // distance held at maxDistance: with min 1, max 10 and dist 4, gain 1 gives 0.25, and dist 20
    // gives 0.1.
    if (dist > r.minDistance) g = g * r.minDistance / std::max(std::min(dist, double(r.maxDistance)), 0.01);
    // The 0..1 gain becomes 0..64 (0.25 gives 16). SetVoiceVolume then scales that by sampleVolume
    // and clamps it to 63.
    SetVoiceVolume(v, Trunc(g * 64));
    const double dot = (d[0] * right[0] + d[1] * right[1] + d[2] * right[2]) / len;
    // A dot of -1 gives pan 0, 0 gives 127 and 1 gives 255. Anything outside that is clamped by
    // SetVoicePan.
    SetVoicePan(v, Trunc((dot * 0.5 + 0.5) * 255));
    const double base = GetSampleRate(GetVoiceSample(v));
    const float now = Distance(listenerPos, pos);
    const float lLater[3] = {listenerPos[0] + listenerVel[0] * 0.1f, listenerPos[1] + listenerVel[1] * 0.1f,
                             listenerPos[2] + listenerVel[2] * 0.1f};
    const float vLater[3] = {pos[0] + r.velX * 0.1f, pos[1] + r.velY * 0.1f, pos[2] + r.velZ * 0.1f};
    const float later = Distance(lLater, vLater);
    // The distances now and 0.1 s ahead give a closing speed of (now - later) * 10. Closing at 34
    // units a second gives doppler 0.9, so the frequency is divided by 0.9 and rises.
    const double doppler = 1.0 - (double(now) - later) * 10.0 / 340.0;
    // The 0.1 floor on doppler limits the rise to ten times. base is 0 when the voice's sample
    // slot is empty, which sets frequency 0.
    SetVoiceFrequency(v, Trunc(double(pitchFactor) * base * r.pitch / std::max(doppler, 0.1)));
  }
  return true;
}

bool SoundSEAL::SetListenerPosition(const float* xyz) {
  // A null pointer leaves the position as it was, and true is still returned.
  if (xyz) std::copy(xyz, xyz + 3, listenerPos);
  return true;
}

bool SoundSEAL::SetListenerOrientation(const float* angles) {
  if (angles) std::copy(angles, angles + 3, listenerOrient);
  return true;
}

bool SoundSEAL::SetListenerVelocity(const float* xyz) {
  if (xyz) std::copy(xyz, xyz + 3, listenerVel);
  return true;
}

bool SoundSEAL::SetVoicePosition(int32_t voice, float x, float y, float z) {
  if (!ValidVoice(voice)) return false;
  voices[voice].posX = x;
  voices[voice].posY = y;
  voices[voice].posZ = z;
  return true;
}

bool SoundSEAL::SetVoiceVelocity(int32_t voice, float x, float y, float z) {
  if (!ValidVoice(voice)) return false;
  voices[voice].velX = x;
  voices[voice].velY = y;
  voices[voice].velZ = z;
  return true;
}

bool SoundSEAL::SetVoiceFactor(int32_t voice, float factor) {
  if (!ValidVoice(voice)) return false;
  voices[voice].factor = factor;
  return true;
}

bool SoundSEAL::SetVoiceGain(int32_t voice, float gain) {
  if (!ValidVoice(voice)) return false;
  voices[voice].gain = gain;
  return true;
}

bool SoundSEAL::SetVoicePitch(int32_t voice, float pitch) {
  if (!ValidVoice(voice)) return false;
  voices[voice].pitch = pitch;
  return true;
}

bool SoundSEAL::SetVoiceDistances(int32_t voice, float minMultiple, float maxMultiple) {
  if (!ValidVoice(voice)) return false;
  // The multiples apply to the defaults as they are now; a later SetDefaultDistances does not
  // change voices already set.
  voices[voice].minDistance = defaultMinDistance * minMultiple;
  voices[voice].maxDistance = defaultMaxDistance * maxMultiple;
  return true;
}

bool SoundSEAL::SetVoice3D(int32_t voice, const float* position, const float* velocity, float gain, float pitch,
                           float factor) {
  if (!ValidVoice(voice)) return false;
  VoiceRecord& r = voices[voice];
  if (position) {
    r.posX = position[0];
    r.posY = position[1];
    r.posZ = position[2];
  }
  if (velocity) {
    r.velX = velocity[0];
    r.velY = velocity[1];
    r.velZ = velocity[2];
  }
  // Gain, pitch and factor are always overwritten, while position and velocity change only when
  // their pointers are given.
  r.gain = gain;
  r.pitch = pitch;
  r.factor = factor;
  return true;
}

bool SoundSEAL::PlaceVoiceAtListener(int32_t voice) {
  // For a voice out of range neither call changes anything, since the first one fails.
  if (!SetVoiceVelocity(voice, listenerVel[0], listenerVel[1], listenerVel[2])) return false;
  return SetVoicePosition(voice, listenerPos[0], listenerPos[1], listenerPos[2]);
}

// ---- streaming -------------------------------------------------------------

bool SoundSEAL::StartStream(WaveBuffer& buffer) {
  // Any earlier stream is stopped and its ring freed before the new buffer is checked, even when
  // the new start fails.
  StopStream();
  if (!buffer.IsStreaming()) return false;
  const uint32_t rate = buffer.format.samplesPerSec;
  if (rate == 0 || rate > 0xFFFF) return false;
  seal::Sample* s = new (std::nothrow) seal::Sample;
  if (!s) return false;
  s->length = kStreamBytes;
  s->loopStart = 0;
  // The loop covers the whole ring, so the voice cycles through it while UpdateStream writes ahead
  // of the play position.
  s->loopEnd = kStreamBytes;
  s->format = seal::kFormatLoop;
  if (buffer.format.bitsPerSample == 16) s->format |= seal::kFormat16Bit;
  if (buffer.format.channels == 2) s->format |= seal::kFormatStereo;
  s->rate = uint16_t(rate);
  if (seal::CreateSampleData(s) != seal::kOk || !s->data) {
    delete s;
    return false;
  }
  // Zero is silence in both formats, because 8-bit stream bytes are stored signed after the - 128
  // below.
  std::memset(s->data, 0, kStreamBytes);
  seal::WriteSampleData(s, 0, kStreamBytes);
  streamSample = s;
  streamActive = 1;
  streamWritePos = 0;
  streamSavedPos = 0;
  streamPaused = 0;
  // After the file's data, the buffer gives a whole ring's worth of silence, so old data left in
  // the ring is overwritten before the end.
  buffer.SetTailSilence(kStreamBytes);
  return true;
}

bool SoundSEAL::UpdateStream(WaveBuffer& buffer) {
  if (!streamSample || !streamActive || streamPaused || !buffer.IsStreaming()) return false;
  const bool playing = streamVoice >= 0 && IsVoicePlaying(streamVoice);
  const int32_t length = int32_t(streamSample->length);
  if (streamWritePos >= length) streamWritePos = 0;
  // When no voice plays the stream, the position saved by PauseStream stands in for the read
  // position; it is 0 after StartStream.
  int32_t read = streamSavedPos;
  if (playing) {
    uint32_t pos = 0;
    if (seal::GetVoicePosition(voices[streamVoice].handle, &pos) == seal::kOk)
      read = int32_t(std::min<uint32_t>(pos, uint32_t(length)));
  }
  int32_t room;
  // Writing stays kStreamGap bytes behind the read position. With a 1000-byte ring and a gap of
  // 100: write 200, read 600 gives 300; write 700, read 50 gives 250; write 700, read 300 fills to
  // the end.
  if (streamWritePos < read)
    room = read - kStreamGap - streamWritePos;
  else if (read < kStreamGap)
    room = length + read - kStreamGap - streamWritePos;
  else
    room = length - streamWritePos;
  if (room > 0) {
    uint8_t* at = static_cast<uint8_t*>(streamSample->data) + streamWritePos;
    const int32_t n = buffer.ReadStream(at, room);
    if (n > 0) {
      if (!(streamSample->format & seal::kFormat16Bit))
        for (int32_t i = 0; i < n; ++i) at[i] = uint8_t(at[i] - 128);
      seal::WriteSampleData(streamSample, uint32_t(streamWritePos), uint32_t(n));
      streamWritePos += n;
    }
  }
  if (playing) return true;
  // From here the stream is not playing: the old voice gives up its stream mark, and a new voice
  // is sought.
  if (streamVoice >= 0 && ValidVoice(streamVoice)) voices[streamVoice].isStream = 0;
  streamVoice = -1;
  // Start the stream on the first stopped voice. With every voice busy the
  // stream waits for the next update.
  int32_t voice = -1;
  for (int32_t v = 0; v < voiceCount; ++v) {
    if (VoiceStopped(v)) {
      voice = v;
      break;
    }
  }
  if (voice < 0) return false;
  const seal::Voice h = voices[voice].handle;
  seal::PrimeVoice(h, streamSample);
  seal::SetVoiceFrequency(h, streamSample->rate);
  seal::SetVoicePanning(h, 128);
  // streamVolume (0..1) times 63 sets the voice volume directly, without sampleVolume.
  seal::SetVoiceVolume(h, uint32_t(std::clamp(Trunc(double(streamVolume) * 63), 0, 63)));
  // Playback resumes from the saved position, 0 for a fresh stream or the point where PauseStream
  // stopped.
  seal::SetVoicePosition(h, uint32_t(streamSavedPos));
  seal::StartVoice(h);
  streamVoice = voice;
  voices[voice].isStream = 1;
  return true;
}

bool SoundSEAL::StopStream() {
  // The voice is stopped before the ring it plays is destroyed.
  if (streamVoice >= 0 && ValidVoice(streamVoice)) {
    seal::StopVoice(voices[streamVoice].handle);
    voices[streamVoice].isStream = 0;
  }
  streamVoice = -1;
  if (!streamSample) return false;
  seal::DestroySampleData(streamSample);
  delete streamSample;
  streamSample = nullptr;
  streamActive = 0;
  return true;
}

bool SoundSEAL::PauseStream(bool pause) {
  if (!streamSample) return false;
  const bool playing = streamVoice >= 0 && IsVoicePlaying(streamVoice);
  if (pause) {
    if (!playing) return false;
    uint32_t pos = 0;
    if (seal::GetVoicePosition(voices[streamVoice].handle, &pos) == seal::kOk)
      streamSavedPos = int32_t(std::min<uint32_t>(pos, streamSample->length));
    seal::StopVoice(voices[streamVoice].handle);
    voices[streamVoice].isStream = 0;
    streamVoice = -1;
    streamPaused = 1;
  } else {
    if (playing) return false;
    // Resuming only clears the flag; the next UpdateStream starts a voice again from
    // streamSavedPos.
    streamPaused = 0;
  }
  return true;
}

// ---- volume factors --------------------------------------------------------

bool SoundSEAL::SetSampleVolume(float volume) {
  sampleVolume = Clamp01(volume);
  return true;
}

bool SoundSEAL::Set3DVolume(float volume) {
  volume3D = Clamp01(volume);
  return true;
}

bool SoundSEAL::SetPitchFactor(float factor) {
  // Unlike the volume factors, the pitch factor is not clamped.
  pitchFactor = factor;
  return true;
}

bool SoundSEAL::SetStreamVolume(float volume) {
  streamVolume = Clamp01(volume);
  return true;
}

// A count of 0 or below reserves no voices.
void SoundSEAL::SetReservedVoices(int32_t count) { reservedVoices = count; }
