// A whole in-process run on fuzzer bytes. The input's first line holds the
// dialog answers after the listing name; the rest is the listing. Each input
// runs twice: the usual way, and the plainest (the SWAR or the reference
// kernel, small blocks whose size the input chooses, two reads); each run
// must print the console, end with the status and write the files that the
// plain model of a run (tests/reference_model.hpp), written from the rules,
// gives, and both must fill the same tables.

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "blocks/listing_format.hpp"
#include "bytes/kernel.hpp"
#include "output/number_field.hpp"
#include "reference_model.hpp"
#include "run/run_sequence.hpp"
#include "scratch.hpp"

namespace {

using corvel::fuzz::scratch_directory;
using corvel::fuzz::write_listing;

std::string read_output(int dir, const std::string& name) {
  std::string bytes;
  const int fd = ::openat(dir, name.c_str(), O_RDONLY);
  if (fd < 0) return "(no file)";
  char chunk[4096];
  for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;)
    bytes.append(chunk, static_cast<std::size_t>(n));
  ::close(fd);
  return bytes;
}

// Every file the run wrote, in list order, and removes them, so that the
// directory does not grow over millions of runs.
std::string take_outputs(int dir, const corvel::ExtractionState& state) {
  std::string files;
  for (int e = 0; e < state.element_count; ++e) {
    const std::string name = std::to_string(state.element_list[e]) + "_stressTH.dat";
    files += name + ":" + read_output(dir, name);
  }
  for (int e = 0; e < state.element_count; ++e) {
    const std::string name = std::to_string(state.element_list[e]) + "_stressTH.dat";
    ::unlinkat(dir, name.c_str(), 0);
  }
  return files;
}

std::string field_of(double value) {
  char field[corvel::kNumberFieldWidth];
  corvel::format_number_field(value, field);
  return {field, corvel::kNumberFieldWidth};
}

// The console and the files of a run as the plain model gives them.
struct Modelled {
  std::string console;
  std::string files;
};
Modelled modelled(const std::uint8_t* listing, std::size_t size) {
  const corvel::test::ModelRun m =
      corvel::test::model_run({reinterpret_cast<const char*>(listing), size});
  Modelled out;
  out.console =
      "\n\n corvel  ver 1.1    08/20/2004\n\n by the corvel developers \n contact: see README.md "
      "\n\n\n Enter input filename \n File: listing.lis opened. \n" +
      m.console;
  std::vector<std::string> rows(m.times.size());
  for (std::size_t k = 0; k < m.times.size(); ++k)
    rows[k] = " " + field_of(m.times[k]) + " ";
  for (std::size_t e = 0; e < m.elements.size(); ++e) {
    const std::string name = std::to_string(m.elements[e]) + "_stressTH.dat";
    out.console += " File: " + name + " opened. \n";
    std::string file;
    for (std::size_t k = 0; k < m.times.size(); ++k) {
      const std::vector<float>& stresses = m.stresses[e];
      const float stress = k < stresses.size() ? stresses[k] : 0.0F;
      file += rows[k] + field_of(static_cast<double>(stress)) + " \r\n";
    }
    out.files += name + ":" + file;
  }
  // An id listed twice is written twice, the second time over the first:
  // both hold the same cells, so the files read back are the same.
  out.console += m.notes;
  return out;
}

// What a run printed and the tables it filled, as far as they are compared.
struct Outcome {
  std::string console;
  int status;
  std::int32_t time_count;
  std::string times;
  std::string stresses;  // the cells below the written columns of listed rows
  std::string files;
  bool operator==(const Outcome&) const = default;
};

Outcome run(corvel::ExtractionState& state, const std::string& answers, corvel::RunIo io) {
  char* captured = nullptr;
  std::size_t captured_size = 0;
  std::string input = answers;
  io.console_in = ::fmemopen(input.data(), input.size(), "r");
  io.console_out = ::open_memstream(&captured, &captured_size);
  Outcome o{};
  o.status = corvel::run_extraction(state, io);
  std::fclose(io.console_in);
  std::fclose(io.console_out);
  o.console.assign(captured, captured_size);
  std::free(captured);
  o.time_count = state.time_count;
  o.times.assign(reinterpret_cast<const char*>(state.time_table),
                 sizeof(double) * static_cast<std::size_t>(state.next_time_slot));
  for (std::int32_t e = 0; e < state.element_count; ++e) {
    o.stresses.append(reinterpret_cast<const char*>(state.stress_table[e]),
                      sizeof(float) * static_cast<std::size_t>(state.stress_columns_written));
  }
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const void* newline = std::memchr(data, '\n', size);
  const std::size_t answers_size =
      newline ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(newline) - data) : size;
  std::string answers = "listing.lis ";
  answers.append(reinterpret_cast<const char*>(data), answers_size);
  const std::size_t listing_offset = newline ? answers_size + 1 : size;

  const corvel::platform::Directory dir = scratch_directory();
  const int dir_fd = static_cast<int>(dir.handle);
  write_listing(dir_fd, data + listing_offset, size - listing_offset);

  static const corvel::StateHandle held = corvel::make_extraction_state();
  if (!held) std::abort();
  corvel::ExtractionState& state = *held;
  Outcome usual = run(state, answers, corvel::RunIo{nullptr, nullptr, dir});
  usual.files = take_outputs(dir_fd, state);

  corvel::ReadOptions plain;
  plain.block_size = 64 + size % 400;
  plain.kernel =
      &corvel::kernel(size % 2 == 0 ? corvel::KernelId::kSwar : corvel::KernelId::kReference);
  Outcome other = run(state, answers, corvel::RunIo{nullptr, nullptr, dir, false, plain});
  other.files = take_outputs(dir_fd, state);
  if (!(usual == other)) std::abort();
  // The model reads plain listings; one that opens with the marks of a
  // compressed listing or an archive is fuzz_compressed's, or is refused
  // by name, the same way both times above.
  const std::uint8_t* listing = data + listing_offset;
  const std::size_t listing_size = size - listing_offset;
  if (corvel::format_of(listing, std::min(listing_size, corvel::kFormatMarkBytes)) !=
      corvel::ListingFormat::kPlain) {
    return 0;
  }
  const Modelled model = modelled(listing, listing_size);
  if (usual.console != model.console || usual.files != model.files || usual.status != 0) {
    std::abort();
  }
  return 0;
}
