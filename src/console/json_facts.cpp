// Times and certificate facts for the command line's JSON.
#include "console/json_facts.h"

#include <chrono>
#include <cstdio>

#include "enrol/machine_status.h"

std::string IsoUtc(std::int64_t secondsSince1970) {
  using namespace std::chrono;
  const sys_seconds instant{seconds{secondsSince1970}};
  const sys_days day = floor<days>(instant);
  const year_month_day date{day};
  const hh_mm_ss clock{instant - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

nlohmann::json CertificateFacts(const CertificateCheck& check, std::int64_t now) {
  if (check.verdict == CertificateVerdict::CertificateUnreadable) {
    return {{"subject", nullptr},   {"issuer", nullptr},    {"sha256", nullptr},
            {"not_before", nullptr}, {"not_after", nullptr}, {"days_left", nullptr},
            {"matches_key", false}};
  }
  return {{"subject", check.subject},
          {"issuer", check.issuer},
          {"sha256", check.fingerprint},
          {"not_before", IsoUtc(check.notBeforeSeconds)},
          {"not_after", IsoUtc(check.notAfterSeconds)},
          {"days_left", DaysLeft(check, now)},
          {"matches_key", check.keyMatches}};
}

std::string JsonLine(const nlohmann::json& object) {
  // Texts from files (a certificate's subject) may hold bytes that are not UTF-8; they
  // are replaced rather than ending the run.
  return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}
