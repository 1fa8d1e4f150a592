#pragma once

// The two ciphers the game's files and messages use, over nettle: DES for the server
// configuration (and the music files), MD5 for the security password's digest.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// DES in ECB mode, block by block: single DES with an 8-byte key, two-key triple DES (EDE) with
// a longer one (bytes 8 to 15 the second key). ceil(length / 8) blocks go from in to out (out
// may equal in); a final partial block is read and written whole, so callers pass multiples of
// 8. False, with nothing done, for a null pointer or when no whole block is asked for.
bool DesCrypt(uint8_t* out, const uint8_t* in, int length, const uint8_t* key, int keyLength,
              int decipher);

// MD5 of the bytes as 32 lowercase hexadecimal digits.
std::string Md5Hex(const void* data, size_t length);

// Overwrites a secret's bytes in a way the compiler keeps.
void WipeBytes(void* data, size_t length);
void WipeString(std::string& text);
// Every byte the string's buffer holds, past its end too (what an erase or a shrink left
// there), then empties it; the buffer itself stays.
void WipeCapacity(std::string& text);
