// The running process's own command line, read back from /proc: each
// argument ends in a NUL byte, empty ones included.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "plataforma/sistema/sistema.hpp"

namespace plataforma {

namespace {

std::string texto_errno(int codigo) { return std::error_code(codigo, std::system_category()).message(); }

}  // namespace

Resultado<std::vector<std::string>> argumentos_propios() {
  const int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fallo(texto_errno(errno));
  std::string texto;
  char bloque[4096];
  for (;;) {
    const ssize_t leidos = ::read(fd, bloque, sizeof bloque);
    if (leidos < 0) {
      if (errno == EINTR) continue;
      const int codigo = errno;
      ::close(fd);
      return fallo(texto_errno(codigo));
    }
    if (leidos == 0) break;
    texto.append(bloque, static_cast<std::size_t>(leidos));
  }
  ::close(fd);

  std::vector<std::string> argumentos;
  std::size_t inicio = 0;
  while (inicio < texto.size()) {
    auto fin = texto.find('\0', inicio);
    if (fin == std::string::npos) fin = texto.size();  // a last argument without its NUL
    argumentos.emplace_back(texto, inicio, fin - inicio);
    inicio = fin + 1;
  }
  return argumentos;
}

}  // namespace plataforma
