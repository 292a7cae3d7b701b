#pragma once
// The two checksums the meter puts inside its data blocks, and its block marker.

#include <cstddef>
#include <cstdint>

// CRC-16/ARC: reflected polynomial 0xA001, initial value 0, no final XOR.
// Guards the old material records (bytes 0..45, stored little-endian at 46).
std::uint16_t Crc16(const std::uint8_t* data, std::size_t size);

// CRC-32 of the meter's word-wide CRC unit: polynomial 0x04C11DB7, initial
// value 0xFFFFFFFF, not reflected, no final XOR, every data byte fed as a
// 32-bit word whose low byte is the data byte. Guards the new index block,
// the new material records and the new screen chunks.
std::uint32_t Crc32Words(const std::uint8_t* data, std::size_t size);

// The old generation marks its index block and material records with this word.
inline constexpr std::uint16_t kBlockMarker = 0xAAAA;

// Little-endian field access inside a received or built block.
std::uint16_t ReadU16(const std::uint8_t* at);
std::uint32_t ReadU32(const std::uint8_t* at);
void WriteU16(std::uint8_t* at, std::uint16_t value);
void WriteU32(std::uint8_t* at, std::uint32_t value);

// True when the u16 at `at` is the block marker.
bool HasBlockMarker(const std::uint8_t* at);

// True when the u32 stored right after `size` bytes of data is their Crc32Words.
bool Crc32WordsMatches(const std::uint8_t* data, std::size_t size);
