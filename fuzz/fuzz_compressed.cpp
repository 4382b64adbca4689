// A whole in-process run on a compressed listing made from fuzzer bytes:
// the first byte chooses the form (gzip of one member, gzip members, zstd
// frames) and the size of its members or frames, the next two where one
// byte of the compressed file is damaged (or none), and the file may be cut
// short there instead; the rest is the listing. The run must print the
// console, end with the status and fill the tables the plain model of a
// run gives for the bytes the file holds as the libraries' own one-go
// decompression finds them, failing where those end short.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "compression.hpp"
#include "reference_model.hpp"
#include "run/run_sequence.hpp"
#include "scratch.hpp"

namespace {

void remove_outputs(int dir, const corvel::ExtractionState& state) {
  for (int e = 0; e < state.element_count; ++e) {
    const std::string name = std::to_string(state.element_list[e]) + "_stressTH.dat";
    ::unlinkat(dir, name.c_str(), 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const unsigned form = data[0] % 3;
  const std::size_t piece = 64 + std::size_t{data[0]} * 37;
  const unsigned damage = unsigned{data[1]} << 8 | data[2];
  const std::string plain(reinterpret_cast<const char*>(data + 3), size - 3);
#if CORVEL_ZSTD
  std::string file = form == 0   ? corvel::test::gzip(plain)
                     : form == 1 ? corvel::test::gzip(plain, piece)
                                 : corvel::test::zstd_frames(plain, piece);
#else
  std::string file = form == 0 ? corvel::test::gzip(plain) : corvel::test::gzip(plain, piece);
#endif
  // Damage past the first four bytes, which name the format.
  if (damage != 0xFFFF && file.size() > 4) {
    const std::size_t at = 4 + damage % (file.size() - 4);
    if ((damage & 1) != 0) {
      file.resize(at);
    } else {
      file[at] = static_cast<char>(static_cast<unsigned char>(file[at]) ^ (damage >> 8 | 1U));
    }
  }
  bool whole = false;
#if CORVEL_ZSTD
  // Where only a frame's checksum fails, no one place is where the good
  // bytes end (compression.hpp).
  if (form == 2 && corvel::test::only_checksums_fail(file)) return 0;
  const std::string held =
      form == 2 ? corvel::test::unzstd(file, whole) : corvel::test::gunzip(file, whole);
#else
  const std::string held = corvel::test::gunzip(file, whole);
#endif
  const corvel::test::ModelRun model =
      whole ? corvel::test::model_run(held) : corvel::test::model_run(held + "x", held.size());

  const corvel::platform::Directory dir = corvel::fuzz::scratch_directory();
  const int dir_fd = static_cast<int>(dir.handle);
  corvel::fuzz::write_listing(dir_fd, reinterpret_cast<const std::uint8_t*>(file.data()),
                              file.size());
  static const corvel::StateHandle held_state = corvel::make_extraction_state();
  if (!held_state) std::abort();
  corvel::ExtractionState& state = *held_state;
  std::string answers = "listing.lis 1 0\n";
  char* captured = nullptr;
  std::size_t captured_size = 0;
  corvel::RunIo io{::fmemopen(answers.data(), answers.size(), "r"),
                   ::open_memstream(&captured, &captured_size), dir};
  const int status = corvel::run_extraction(state, io);
  std::fclose(io.console_in);
  std::fclose(io.console_out);
  const std::string console(captured, captured_size);
  std::free(captured);
  remove_outputs(dir_fd, state);

  std::string expected =
      "\n\n corvel  ver 1.1    08/20/2004\n\n by the corvel developers \n contact: see README.md "
      "\n\n\n Enter input filename \n File: listing.lis opened. \n" +
      model.console;
  for (const std::int32_t id : model.elements)
    expected += " File: " + std::to_string(id) + "_stressTH.dat opened. \n";
  expected += model.notes;
  if (console != expected || status != (whole ? 0 : 1)) std::abort();
  return 0;
}
