#pragma once

// The scrambled container of charts and key-sound banks. An 84-byte header holds two keys and
// two CRC-32 checks; play files carry a 756-byte lead area whose header the server sends with
// the game start, tutorial files carry their own header. The header block given to an unwrap is
// only read: the same block unlocks the same file again.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

constexpr uint32_t NOTE_CONTAINER_HEADER_BYTES = 84;
constexpr uint32_t NOTE_CONTAINER_LEAD_BYTES   = 756;
constexpr uint32_t NOTE_CONTAINER_MAGIC        = 0x6D76726Du;  // "mrvm"
constexpr uint32_t NOTE_CONTAINER_VERSION      = 1;
// Header fields.
constexpr uint32_t NOTE_CONTAINER_SIZE_AT        = 8;
constexpr uint32_t NOTE_CONTAINER_KEY_A_AT       = 12;
constexpr uint32_t NOTE_CONTAINER_HEADER_CRC_AT  = 16;
constexpr uint32_t NOTE_CONTAINER_LOCKED_AT      = 32;  // bytes 32..83 are scrambled with key A
constexpr uint32_t NOTE_CONTAINER_KEY_B_AT       = 36;
constexpr uint32_t NOTE_CONTAINER_BODY_CRC_AT    = 40;
constexpr uint32_t NOTE_CONTAINER_HEADER_CRC_END = 64;  // the header CRC covers 32..63

enum class NoteContainerResult { Ok, Damaged0, Damaged1, Damaged2 };

// Checks and unlocks a server-form file already in memory with its header block.
NoteContainerResult UnwrapServerContainerBytes(std::span<const uint8_t> file, const uint8_t* header,
                                               std::vector<uint8_t>& payload);
// Checks and unlocks an own-header file already in memory.
NoteContainerResult UnwrapOwnContainerBytes(std::span<const uint8_t> file,
                                            std::vector<uint8_t>&    payload);

// The file forms. False when the file cannot be opened; a damaged container throws
// CMrvException "Note文件破损[n]!" raised under `operation` ("CNewNote::DecodeVAD", ...).
bool UnwrapServerContainer(std::string_view path, const uint8_t* header,
                           std::vector<uint8_t>& payload, const char* operation);
bool UnwrapOwnContainer(std::string_view path, std::vector<uint8_t>& payload,
                        const char* operation);
