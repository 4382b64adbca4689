#pragma once
// Capacities of the extraction state and read limits of the search loops.
// They are limits of the data model: every table is sized by them once, and
// every search loop that would read a long listing for nothing ends at one
// of them. The passes over time end at the end of the listing, whose size
// is fixed when it is opened. (The reader's and writer's buffer sizes are
// their own: blocks/block.hpp, output/output_file.hpp.)

#include <cstddef>
#include <cstdint>

namespace corvel {

inline constexpr int kTimeSlots = 200000;  // slot 0 is the -999.0 floor
inline constexpr int kMaxElements = 100;
inline constexpr int kSampleColumns = 200000;
inline constexpr int kStoredCellWords = (kSampleColumns + 63) / 64;  // a bit per sample column

inline constexpr std::size_t kNameChars = 4095;     // longest listing name accepted
inline constexpr std::size_t kOutputNameSize = 32;  // "-2147483648_stressTH.dat" fits

inline constexpr std::int32_t kModelScanReads = 5000000;  // node table and element list scans
inline constexpr std::int32_t kLocateReads = 2000000;     // locate step of the sample pass

inline constexpr double kTimeFloor = -999.0;

}  // namespace corvel
