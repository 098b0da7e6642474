// Certificate enrolment: the whole road from a new key pair to the client certificate.
#pragma once

#include <cstdint>

// Result codes of GetCertificate.
inline constexpr std::uint32_t kCertificateReceived = 0;
inline constexpr std::uint32_t kCredentialsRefused = 5;
inline constexpr std::uint32_t kRequestNotMade = 0x800B0108;
inline constexpr std::uint32_t kCertificateNotReceived = 0x8010002D;

// Makes the key and request, submits it and waits for the client certificate.
// `user` and `password` may be null (the command line passes none).
std::uint32_t GetCertificate(const char* user, const char* password);
