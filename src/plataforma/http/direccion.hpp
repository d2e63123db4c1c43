#pragma once
// Addresses as the HTTP client sends them.

#include <string>

namespace plataforma {

/// The address as a URL parser would send it: after the host, the bytes that
/// may not stand in a URL as they are (controls, space, quotation marks,
/// angle brackets, grave accent, braces, DEL and everything beyond ASCII) are
/// percent-encoded; what is already encoded, and "?" and "#", stay. libcurl
/// refuses an address with a space in it, and a game file's name may hold one.
std::string direccion_codificada(const std::string& url);

}  // namespace plataforma
