// The stand-in's issuing CA kept in a folder: made and stored whole on first use (its
// folders made as needed), then taken from there; on Windows too, where the certificate
// tests use it.
#include "relay/issuing_ca.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/fake_machine.h"

namespace gw::relay {
namespace {

TEST(IssuingCaStore, AStoredCaIsTakenFromItsFolderAgain) {
  test_support::FakeMachine machine;
  const std::string folder = machine.Path("relay/state/ca");
  std::string error;
  ASSERT_NE(IssuingCa::Open(folder, error), nullptr) << error;
  const std::string certificate = machine.ReadFile("relay/state/ca/ca.crt");
  EXPECT_TRUE(certificate.starts_with("-----BEGIN CERTIFICATE-----")) << certificate;
  EXPECT_TRUE(machine.ReadFile("relay/state/ca/ca.key").starts_with("-----BEGIN "));
  EXPECT_FALSE(machine.Exists("relay/state/ca/ca.crt.new"));

  ASSERT_NE(IssuingCa::Open(folder, error), nullptr) << error;
  EXPECT_EQ(machine.ReadFile("relay/state/ca/ca.crt"), certificate);  // not made anew
}

}  // namespace
}  // namespace gw::relay
