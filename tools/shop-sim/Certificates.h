#pragma once

#include <filesystem>
#include <string>
#include <vector>

// A certificate authority and a server certificate it signed, as PEM files.
struct CertificateFiles {
  std::filesystem::path authority;    // what a client is to trust
  std::filesystem::path certificate;  // the server's certificate
  std::filesystem::path privateKey;   // the server's key, readable by the owner only
};

// Makes a fresh authority and a server certificate for names (IP addresses or
// DNS names) as ca.pem, server.pem and server.key in folder, which must exist.
// Throws std::runtime_error when a step fails.
CertificateFiles MakeCertificates(const std::filesystem::path& folder,
                                  const std::vector<std::string>& names = {"127.0.0.1", "localhost"});
