#pragma once
// The logon service's stored passwords: a salted PBKDF2 hash per user (HMAC-SHA-256 through OpenSSL), written as
// "pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>". The clear password is never stored.

#include <QString>

namespace services {

// The stored form of a password, with a fresh random salt.
QString HashPassword(const QString& password, int iterations = 120000);

// Whether the password gives the stored hash (compared in constant time); false for a malformed or empty one.
bool VerifyPassword(const QString& password, const QString& stored);

}  // namespace services
