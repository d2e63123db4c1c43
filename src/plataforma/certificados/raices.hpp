#pragma once
// The root authorities the program trusts for https, in PEM form. They are
// copied from the ca-certificates bundle when the program is built, so the
// program carries its own set and never reads the system's store.

#include <string_view>

namespace plataforma {

std::string_view raices_incrustadas();

}  // namespace plataforma
