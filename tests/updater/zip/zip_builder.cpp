// SPDX-License-Identifier: MIT
#include "tests/updater/zip/zip_builder.h"

#include <zlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace yarro::test {
namespace {

// Little-endian: 0x0102 is written as 02 then 01; the parameter is 32-bit so callers can pass
// sizes, and only the low 16 bits are kept.
void Put16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// Low half first, so 0x04034B50 becomes the bytes "PK" 03 04.
void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// A CRC-32 started from 0 over the uncompressed data, as zip records it.
std::uint32_t Crc(const std::string& data) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

}  // namespace

// A windowBits of -15 gives raw deflate with no zlib header or trailer, the form zip stores.
std::string RawDeflate(const std::string& data) {
  z_stream stream{};
  if (deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflate");
  // deflateBound sizes the buffer so one Z_FINISH call can finish the stream; any other result
  // throws.
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// xorshift with shifts 13, 17 and 5; for seed 0 the state starts at 1, not at 0, where xorshift
// would stay zero.
std::string NoiseBytes(std::size_t length, std::uint32_t seed) {
  std::string out(length, '\0');
  std::uint32_t x = seed * 2654435761u + 1;
  for (char& c : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x & 0xFF);
  }
  return out;
}

// Builds a one-entry archive and slices out its central header, which runs from its signature to
// the end record.
std::string SharedDataArchive(int copies, const std::string& stem) {
  FixtureArchive f;
  f.entries.push_back({.name = stem + "00", .data = std::string(1 << 20, 'z')});
  const std::string bytes = f.Bytes();
  const std::size_t central = bytes.find(std::string("PK\x01\x02", 4));
  const std::size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
  const std::string header = bytes.substr(central, end - central);
  std::string out = bytes.substr(0, central);
  for (int i = 0; i < copies; ++i) {
    std::string copy = header;
    // The name is the last field of the central header, since its extra and comment lengths are 0;
    // copy i gets the digits i/10 and i%10, so i=7 gives "07".
    copy[copy.size() - 2] = static_cast<char>('0' + i / 10);
    copy[copy.size() - 1] = static_cast<char>('0' + i % 10);
    out += copy;
  }
  std::string record = bytes.substr(end);
  const auto count = static_cast<std::uint32_t>(copies);
  const auto size = static_cast<std::uint32_t>(header.size() * static_cast<std::size_t>(copies));
  std::string fields;
  Put16(fields, count);
  Put16(fields, count);
  Put32(fields, size);
  // Bytes 8 to 15 of the end record hold the two entry counts and the directory size; the
  // directory offset after them stays valid because the copies start where the single header did.
  record.replace(8, fields.size(), fields);
  return out + record;
}

// Evaluates to 798.
std::uint16_t UnixMadeBy() { return (3 << 8) | 30; }
// The mode goes in the high 16 bits; for example 0100644 becomes 0x81A40000.
std::uint32_t UnixAttributes(unsigned mode) { return static_cast<std::uint32_t>(mode) << 16; }

// Local records go out in order while central headers collect separately and follow them; offsets
// are counted from the end of the stub, so a stub shifts the data without changing the recorded
// offsets.
std::string FixtureArchive::Bytes() const {
  std::string out = stub;
  std::string central;
  for (const FixtureEntry& e : entries) {
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size() - stub.size());
    const std::string payload = e.method == 8 ? RawDeflate(e.data) : e.data;
    // An overriding crc goes into the local header, the descriptor and the central header alike.
    const std::uint32_t crc = e.crc.value_or(Crc(e.data));
    const auto compressed = static_cast<std::uint32_t>(payload.size());
    const auto uncompressed = static_cast<std::uint32_t>(e.data.size());
    const bool descriptor = e.descriptor != FixtureEntry::Descriptor::kNone;
    // A descriptor sets flag bit 3 and zeroes the CRC and sizes in the local header, as streamed
    // archives do.
    const std::uint16_t flags = static_cast<std::uint16_t>(e.flags | (descriptor ? 0x08 : 0));
    const auto nameLength = static_cast<std::uint16_t>(e.name.size());

    Put32(out, 0x04034B50);
    Put16(out, 20);
    // localFlags changes only the local header; the central header below always gets flags.
    Put16(out, e.localFlags.value_or(flags));
    Put16(out, e.method);
    Put16(out, e.dosTime);
    Put16(out, e.dosDate);
    Put32(out, descriptor ? 0 : crc);
    Put32(out, descriptor ? 0 : compressed);
    Put32(out, descriptor ? 0 : uncompressed);
    Put16(out, nameLength);
    Put16(out, 0);
    out += e.name;
    out += payload;
    if (descriptor) {
      if (e.descriptor == FixtureEntry::Descriptor::kWithSignature) Put32(out, 0x08074B50);
      Put32(out, crc);
      Put32(out, compressed);
      Put32(out, e.descriptorUncompressed.value_or(uncompressed));
    }

    Put32(central, 0x02014B50);
    Put16(central, e.madeBy);
    Put16(central, 20);
    Put16(central, flags);
    Put16(central, e.method);
    Put16(central, e.dosTime);
    Put16(central, e.dosDate);
    Put32(central, crc);
    Put32(central, compressed);
    Put32(central, e.centralUncompressed.value_or(uncompressed));
    Put16(central, nameLength);
    // The extra-field length, comment length, starting disk and internal attributes are all
    // written as 0.
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, e.externalAttributes);
    Put32(central, offset);
    central += e.name;
  }
  const auto directoryOffset = static_cast<std::uint32_t>(out.size() - stub.size());
  out += central;
  Put32(out, 0x06054B50);
  Put16(out, diskNumber);
  // The disk holding the directory is always 0, even when diskNumber is set.
  Put16(out, 0);
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  Put32(out, static_cast<std::uint32_t>(central.size()));
  Put32(out, directoryOffset);
  // The comment length covers only the comment; the trailer comes after it, outside anything the
  // end record describes.
  Put16(out, static_cast<std::uint32_t>(comment.size()));
  out += comment;
  out += trailer;
  return out;
}

void FixtureArchive::WriteTo(const std::filesystem::path& path) const { WriteFile(path, Bytes()); }

// A file that cannot be opened reads as an empty string, so an expectation on its content fails
// rather than throws.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates first, so a shorter write leaves none of the old bytes behind.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace yarro::test
