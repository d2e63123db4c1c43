// The rule for files found in the player's folders, at the platform layer:
// what is read (only regular files, links followed, up to a bound) and what
// is written in place (only a regular file with one name).

#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include "plataforma/comun/fichero.hpp"
#include "plataforma/comun/fichero_directo.hpp"
#include "plataforma/comun/fichero_lectura.hpp"
#include "plataforma/comun/fichero_propio.hpp"
#include "plataforma/comun/permisos.hpp"
#include "soporte/carpeta_temporal.hpp"

namespace plataforma {
namespace {

namespace fs = std::filesystem;

TEST(LeerFichero, HastaElTopeYSoloFicherosNormales) {
  pruebas::CarpetaTemporal carpeta;
  pruebas::escribir(carpeta / "diez", "0123456789");
  pruebas::escribir(carpeta / "vacio", "");
  fs::create_symlink(carpeta / "diez", carpeta / "enlace");
  fs::create_symlink("/dev/zero", carpeta / "cero");
  fs::create_directory(carpeta / "carpeta");
  ASSERT_EQ(::mkfifo((carpeta / "tuberia").c_str(), 0644), 0);
  // Files that report a size of 0 and read on: a few hundred bytes, and
  // without end (8 bytes for every page the process could map). Read past
  // the bound, they give none, never their first bytes cut at it.
  fs::create_symlink("/proc/self/status", carpeta / "estado");
  fs::create_symlink("/proc/self/pagemap", carpeta / "paginas");
  const struct {
    const char* nombre;
    std::size_t tope;
    std::optional<std::string> esperado;
  } casos[] = {
      {"diez", 10, "0123456789"},         {"diez", 9, std::nullopt},       {"vacio", 0, ""},
      {"enlace", 10, "0123456789"},       {"cero", 1 << 20, std::nullopt}, {"carpeta", 1 << 20, std::nullopt},
      {"tuberia", 1 << 20, std::nullopt}, {"no-existe", 10, std::nullopt}, {"estado", 16, std::nullopt},
      {"paginas", 1 << 20, std::nullopt},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(leer_fichero(carpeta / caso.nombre, caso.tope), caso.esperado)
        << caso.nombre << " " << caso.tope;
  }
  // Within the bound, read to its end whatever size it reported.
  const auto estado = leer_fichero(carpeta / "estado", 1 << 20);
  ASSERT_TRUE(estado.has_value());
  EXPECT_TRUE(estado->starts_with("Name:") && estado->ends_with("\n")) << *estado;
}

TEST(FicheroDirecto, SoloEscribeEnUnFicheroNormalDeUnSoloNombre) {
  using Modo = FicheroDirecto::Modo;
  const struct {
    const char* que;
    Modo modo;
  } casos[] = {{"hard link, crear", Modo::crear},
               {"hard link, vaciar", Modo::vaciar},
               {"hard link, existente", Modo::existente},
               {"fifo, crear", Modo::crear},
               {"fifo, existente", Modo::existente}};
  for (const auto& caso : casos) {
    pruebas::CarpetaTemporal carpeta;
    const auto fuera = carpeta / "fuera";
    const auto nombre = carpeta / "propio";
    pruebas::escribir(fuera, "de otro");
    const bool tuberia = std::string(caso.que).starts_with("fifo");
    if (tuberia) {
      ASSERT_EQ(::mkfifo(nombre.c_str(), 0644), 0);
    } else {
      fs::create_hard_link(fuera, nombre);
    }

    FicheroDirecto fichero;
    const auto error = fichero.abrir(nombre, caso.modo);
    if (caso.modo == Modo::existente) {
      // Never ours to append to: refused, and what stands there stays.
      EXPECT_EQ(error, error_fichero_ajeno()) << caso.que;
      EXPECT_NE(que_hay_en(nombre).ocupante, Ocupante::propio) << caso.que;
    } else {
      ASSERT_FALSE(error) << caso.que << ": " << error.message();
      EXPECT_FALSE(fichero.anadir("nuestro")) << caso.que;
      EXPECT_FALSE(fichero.cerrar()) << caso.que;
      EXPECT_EQ(pruebas::leer(nombre), "nuestro") << caso.que;
      EXPECT_EQ(que_hay_en(nombre).ocupante, Ocupante::propio) << caso.que;
    }
    EXPECT_EQ(pruebas::leer(fuera), "de otro") << caso.que;
    EXPECT_EQ(fs::hard_link_count(fuera), tuberia || caso.modo != Modo::existente ? 1U : 2U) << caso.que;
  }
}

TEST(DarPermisos, SoloAUnFicheroPropioYSinSeguirEnlaces) {
  const struct {
    const char* que;
    bool propio;
  } casos[] = {{"file", true}, {"link", false}, {"hard link", false}, {"fifo", false}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.que);
    pruebas::CarpetaTemporal carpeta;
    const auto fuera = carpeta / "fuera";
    const auto nombre = carpeta / "propio";
    pruebas::escribir(fuera, "de otro");
    fs::permissions(fuera, fs::perms(0600));
    const std::string que = caso.que;
    if (que == "file") {
      pruebas::escribir(nombre, "nuestro");
    } else if (que == "link") {
      fs::create_symlink(fuera, nombre);
    } else if (que == "hard link") {
      fs::create_hard_link(fuera, nombre);
    } else {
      ASSERT_EQ(::mkfifo(nombre.c_str(), 0600), 0);
    }

    // Set-user-id and the like are never given.
    const auto error = dar_permisos(nombre, fs::perms(04751));
    if (caso.propio) {
      EXPECT_FALSE(error) << error.message();
      EXPECT_EQ(fs::symlink_status(nombre).permissions(), fs::perms(0751));
    } else {
      // Refused, at once for a pipe without a writer, and nothing changed.
      EXPECT_EQ(error, error_fichero_ajeno());
      if (que == "fifo") {
        EXPECT_EQ(fs::symlink_status(nombre).permissions(), fs::perms(0600));
      }
    }
    EXPECT_EQ(fs::status(fuera).permissions(), fs::perms(0600));
  }
}

// A process without a controlling terminal (one started from a desktop)
// takes the first terminal it opens for reading for its own: a terminal
// behind a name the launcher reads must not become it. (Linux never gives a
// terminal opened for writing only, as the in-place writes open theirs.)
TEST(FicheroPropio, UnTerminalLeidoNoPasaASerElDeControl) {
  const int maestro = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(maestro, 0);
  ASSERT_EQ(::grantpt(maestro), 0);
  ASSERT_EQ(::unlockpt(maestro), 0);
  pruebas::CarpetaTemporal carpeta;
  const auto enlace = carpeta / "enlace";
  fs::create_symlink(::ptsname(maestro), enlace);

  // A child in a new session, and so without a terminal, reads through the link.
  const pid_t hijo = ::fork();
  ASSERT_GE(hijo, 0);
  if (hijo == 0) {
    if (::setsid() < 0) ::_exit(2);
    FicheroLectura fichero;
    if (fichero.abrir(enlace) != error_no_es_fichero()) ::_exit(3);
    // Still none: ENXIO.
    const int propio = ::open("/dev/tty", O_RDONLY | O_NOCTTY);
    ::_exit(propio < 0 && errno == ENXIO ? 0 : 1);
  }
  int estado = 0;
  ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
  ASSERT_TRUE(WIFEXITED(estado));
  EXPECT_EQ(WEXITSTATUS(estado), 0) << "1: the terminal was taken; 2, 3: a step failed";
  ::close(maestro);
}

// In a folder of its own: a read-only file is not ours. 0 when every check
// holds, else 10 times the mode's place (1 to 3) plus the failed check's.
int casos_de_solo_lectura(const fs::path& carpeta) {
  using Modo = FicheroDirecto::Modo;
  const Modo modos[] = {Modo::crear, Modo::vaciar, Modo::existente};
  const auto nombre = carpeta / "propio";
  for (int i = 0; i < 3; ++i) {
    const int base = 10 * (i + 1);
    std::error_code error;
    fs::remove(nombre, error);
    pruebas::escribir(nombre, "viejo");
    fs::permissions(nombre, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, error);
    if (error || que_hay_en(nombre).ocupante != Ocupante::ajeno) return base + 1;
    FicheroDirecto fichero;
    const auto abierto = fichero.abrir(nombre, modos[i]);
    if (modos[i] == Modo::existente) {
      // Never ours to append to: refused, and it stays as it was.
      if (abierto != error_fichero_ajeno() || pruebas::leer(nombre) != "viejo") return base + 2;
      continue;
    }
    if (abierto || fichero.anadir("nuestro") || fichero.cerrar()) return base + 3;
    if (pruebas::leer(nombre) != "nuestro" || que_hay_en(nombre).ocupante != Ocupante::propio)
      return base + 4;
  }
  return 0;
}

// Root may write any file, so as root the checks run in a child process
// with the ids of `nobody`, in a folder that user owns.
TEST(FicheroDirecto, UnFicheroDeSoloLecturaNoEsPropio) {
  constexpr unsigned kNadie = 65534;
  pruebas::CarpetaTemporal carpeta;
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(carpeta.ruta().c_str(), kNadie, kNadie), 0);
  }
  const pid_t hijo = ::fork();
  ASSERT_GE(hijo, 0);
  if (hijo == 0) {
    if (root && (::setgroups(0, nullptr) != 0 || ::setgid(kNadie) != 0 || ::setuid(kNadie) != 0)) {
      ::_exit(100);
    }
    ::_exit(casos_de_solo_lectura(carpeta.ruta()));
  }
  int estado = 0;
  ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
  ASSERT_TRUE(WIFEXITED(estado));
  EXPECT_EQ(WEXITSTATUS(estado), 0) << "10 times the mode's place plus the check's; 100: ids not dropped";
}

}  // namespace
}  // namespace plataforma
