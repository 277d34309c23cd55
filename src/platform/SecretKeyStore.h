#pragma once

#include <QString>
#include <cstddef>

// A key in memory that libsodium locks (never swapped), fences with guard pages and wipes when it
// goes; between uses the memory cannot be read at all.
class SecretKey {
public:
    static constexpr size_t Size = 32;

    SecretKey();
    ~SecretKey();
    SecretKey(const SecretKey&) = delete;
    SecretKey& operator=(const SecretKey&) = delete;

    // Keeps the key readable (or writable) for its lifetime; readings may overlap.
    class Reading {
    public:
        explicit Reading(const SecretKey& key);
        ~Reading();
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;
        const unsigned char* bytes() const { return m_key.m_bytes; }

    private:
        const SecretKey& m_key;
    };
    class Writing {
    public:
        explicit Writing(SecretKey& key);
        ~Writing();
        Writing(const Writing&) = delete;
        Writing& operator=(const Writing&) = delete;
        unsigned char* bytes() const { return m_key.m_bytes; }

    private:
        SecretKey& m_key;
    };

private:
    unsigned char* m_bytes;
    mutable int m_readers = 0;
};

// The per-user master key that protects passwords at rest. It lives in the desktop keyring when
// one answers within a few seconds, else in a key file of mode 0600 in the user's configuration
// directory, made on first use. Setting CORVALA_NO_KEYRING=1 skips the keyring (tests, headless
// machines). Keys are kept, locked in memory, per configuration directory.
namespace SecretKeyStore {

// Makes libsodium ready; raises "Out of memory" (7) when it cannot start.
void ensureSodium();

// The key new values are protected under.
const SecretKey& masterKey();
// The key file's key when the master key came from the keyring and a key file exists too (values
// protected while no keyring answered), else null.
const SecretKey* fallbackKey();

QString keyFilePath();
// Drops the keys held in memory; the next use loads them again.
void forget();

} // namespace SecretKeyStore
