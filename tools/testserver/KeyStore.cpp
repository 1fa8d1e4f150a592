/*
 * Loads the server's signing seed from a hex file in a folder, or draws a new one when nothing
 * stands at that path. An existing key goes through ReadKeyFile, which checks the file and reads
 * it, then ParseServerKeyFile, and the identity is derived from the seed. A new seed is written as
 * hex first and the public key after it. Failures come back as an empty optional, with the message
 * in `error`, except from the parser, whose caller writes the message.
 */
#include "KeyStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/UserDirs.h"

namespace {

// A longer file is cut here, and the parser then refuses it by its length.
constexpr size_t KEY_FILE_MAX = 4096;

std::string Why(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// High half first, as the parser reads it back: byte 0xAF becomes "af".
std::string ToHex(const uint8_t* bytes, size_t count) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string           text;
    for (size_t i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

std::optional<std::string> ReadKeyFile(const std::filesystem::path& path, std::string& error) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        error = Why("cannot open " + path.string());
        return std::nullopt;
    }
    struct stat info {};
    // Type and mode are asked of the open descriptor, not the path, so they describe the very file
    // read below.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = path.string() + " is not a plain file";
        close(fd);
        return std::nullopt;
    }
    // Any group or other bit refuses the file: 0640 & 077 leaves 040, while 0600 leaves 0.
    if ((info.st_mode & 077) != 0) {
        error = path.string() + " is readable by others; make it private (chmod 600) or remove it";
        close(fd);
        return std::nullopt;
    }
    std::string text(KEY_FILE_MAX, '\0');
    size_t      done = 0;
    while (done < text.size()) {
        const ssize_t n = read(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            // The message is built before close(), which may change errno.
            error = Why("cannot read " + path.string());
            close(fd);
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    close(fd);
    text.resize(done);
    return text;
}

}  // namespace

std::filesystem::path DefaultServerDataDir() {
    return UserDirPath(UserDir::Data) / "testserver";
}

std::optional<std::array<uint8_t, crypto_sign_SEEDBYTES>> ParseServerKeyFile(
    std::string_view text) {
    // Just one '\n' is dropped; a "\r\n" ending leaves 65 characters, which the length check
    // refuses.
    if (!text.empty() && text.back() == '\n') {
        text.remove_suffix(1);
    }
    std::array<uint8_t, crypto_sign_SEEDBYTES> seed{};
    if (text.size() != seed.size() * 2) {
        return std::nullopt;
    }
    for (size_t i = 0; i < seed.size(); ++i) {
        const int high = HexDigit(text[2 * i]);
        const int low  = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // Both digits are known to be 0 to 15 here: "af" gives 10 << 4 | 15 = 175.
        seed[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return seed;
}

std::optional<ServerIdentity> LoadOrCreateServerIdentity(const std::filesystem::path& dir,
                                                         std::string&                 error) {
    std::error_code ec;
    // True only when the folder was made now, so the mode of an existing folder is left alone.
    // `ec` then holds the outcome of whichever call ran last.
    if (std::filesystem::create_directories(dir, ec)) {
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
    }
    if (ec) {
        error = "cannot make " + dir.string() + ": " + ec.message();
        return std::nullopt;
    }
    const std::filesystem::path keyPath = dir / SERVER_KEY_FILE;
    // The link itself is looked at, so a dangling one counts as present. A failed lookup also
    // differs from not_found, so it leads to the read and its error, never to a new key over an
    // old one.
    if (std::filesystem::symlink_status(keyPath, ec).type() !=
        std::filesystem::file_type::not_found) {
        const std::optional<std::string> text = ReadKeyFile(keyPath, error);
        if (!text) {
            return std::nullopt;
        }
        const auto seed = ParseServerKeyFile(*text);
        if (!seed) {
            error = keyPath.string() + " does not hold a key (64 hex digits)";
            return std::nullopt;
        }
        return ServerIdentity::FromSeed(*seed);
    }

    if (sodium_init() < 0) {
        error = "libsodium cannot start";
        return std::nullopt;
    }
    std::array<uint8_t, crypto_sign_SEEDBYTES> seed{};
    randombytes_buf(seed.data(), seed.size());
    const ServerIdentity identity = ServerIdentity::FromSeed(seed);
    std::string          secret   = ToHex(seed.data(), seed.size()) + "\n";
    sodium_memzero(seed.data(), seed.size());
    // WriteFileAtomic keeps the file private until it is whole.
    const bool written = WriteFileAtomic(keyPath, secret, &error, 0600);
    // Wiped before the result is looked at, so the failure return leaves no hex copy in this
    // string either.
    sodium_memzero(secret.data(), secret.size());
    if (!written) {
        return std::nullopt;
    }
    if (!WriteFileAtomic(dir / SERVER_PUB_FILE, ServerKeyToHex(identity.publicKey) + "\n", &error,
                         0644)) {
        return std::nullopt;
    }
    return identity;
}
