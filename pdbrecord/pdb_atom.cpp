// PdbAtom: field access, ATOM lines by fixed columns and the binary record.
#include "pdbrecord/pdb_atom.h"

#include <cstdio>

#include "pdb/fixed_fields.h"
#include "pdbrecord/binary_fields.h"
#include "support/diagnostics.h"

namespace pelorvaine {

namespace {

// Holds every line whose fields fit their widths; longer ones are formatted
// again into a buffer of their own size.
constexpr std::size_t kLineBufferSize = 256;

// The widths and blanks here mirror the offsets in parse(), and fields that fit give 80 columns. A
// printf width is only a minimum: a serial of 123456 takes six columns and pushes the rest of the
// line right by one. Text is right-aligned, so a name set as "CA" prints as "  CA", while a parsed
// " CA " keeps its place.
int FormatAtomLine(const PdbAtom& a, char* buffer, std::size_t size) {
  return std::snprintf(buffer, size,
                       "ATOM  %5ld %4s%c%3s %c%4ld%c   %8.3f%8.3f%8.3f%6.2f%6.2f      %4s%2s%2s",
                       static_cast<long>(a.serial()), a.name().c_str(), a.altLoc(),
                       a.resName().c_str(), a.chainID(), static_cast<long>(a.resSeq()), a.iCode(),
                       a.x(), a.y(), a.z(), a.occupancy(), a.tempFactor(), a.segID().c_str(),
                       a.element().c_str(), a.charge().c_str());
}

std::string AtomLine(const PdbAtom& atom) {
  char buffer[kLineBufferSize];
  // snprintf returns the length the whole line needs, without the NUL, even when the buffer cuts
  // it; that length decides whether a second pass is due.
  const int length = FormatAtomLine(atom, buffer, sizeof buffer);
  if (length < 0) return std::string();
  if (static_cast<std::size_t>(length) < sizeof buffer) return std::string(buffer, length);
  // The extra character makes room for the NUL that snprintf writes; the resize below drops it
  // again.
  std::string line(static_cast<std::size_t>(length) + 1, '\0');
  FormatAtomLine(atom, line.data(), line.size());
  line.resize(static_cast<std::size_t>(length));
  return line;
}

// Binary widths of the text fields, terminating NUL included.
constexpr std::size_t kNameWidth = 5;
// Three characters and the NUL, so write() shortens a longer residue name: "ABCD" is stored as
// "ABC".
constexpr std::size_t kResNameWidth = 4;
constexpr std::size_t kSegIDWidth = 5;
constexpr std::size_t kElementWidth = 3;
constexpr std::size_t kChargeWidth = 3;

}  // namespace

PdbAtom::~PdbAtom() {
  if (!clear()) DiagnosticStream() << "Error: PdbAtom object not deleted" << std::endl;
}

PdbAtom& PdbAtom::operator=(const PdbAtom& other) {
  // Without this test clear() would wipe the source before its fields are copied.
  if (this == &other) return *this;
  clear();
  serial_ = other.serial_;
  name_ = other.name_;
  altLoc_ = other.altLoc_;
  resName_ = other.resName_;
  chainID_ = other.chainID_;
  resSeq_ = other.resSeq_;
  iCode_ = other.iCode_;
  x_ = other.x_;
  y_ = other.y_;
  z_ = other.z_;
  occupancy_ = other.occupancy_;
  tempFactor_ = other.tempFactor_;
  segID_ = other.segID_;
  element_ = other.element_;
  charge_ = other.charge_;
  return *this;
}

// An atom counts as existing once a field differs from its cleared value. The values tested must
// stay the same as those set by clear() and by the member initialisers. A bare "ATOM  " line
// parses with result 1, yet the atom still does not exist here.
int PdbAtom::exists() const {
  const bool cleared = serial_ == 0 && name_.empty() && altLoc_ == ' ' && resName_.empty() &&
                       chainID_ == ' ' && resSeq_ == 0 && iCode_ == ' ' && x_ == 0.0f &&
                       y_ == 0.0f && z_ == 0.0f && occupancy_ == 0.0f && tempFactor_ == 0.0f &&
                       segID_.empty() && element_.empty() && charge_.empty();
  return cleared ? 0 : 1;
}

int PdbAtom::clear() {
  // The single characters are cleared to a blank, not to NUL, so that they still fill their column
  // in the text line.
  serial_ = 0;
  name_.clear();
  altLoc_ = ' ';
  resName_.clear();
  chainID_ = ' ';
  resSeq_ = 0;
  iCode_ = ' ';
  x_ = y_ = z_ = 0.0f;
  occupancy_ = 0.0f;
  tempFactor_ = 0.0f;
  segID_.clear();
  element_.clear();
  charge_.clear();
  return 1;
}

int PdbAtom::operator==(const PdbAtom& other) const {
  if (this == &other) return 1;
  // Two cleared atoms are equal, and a cleared one never equals one that exists; the fields are
  // compared only when both exist.
  const int here = exists();
  if (here != other.exists()) return 0;
  if (!here) return 1;
  // Coordinates are compared exactly, with no tolerance, so an atom that went through the three
  // decimals of a text line may differ from its source.
  const bool equal = serial_ == other.serial_ && name_ == other.name_ &&
                     altLoc_ == other.altLoc_ && resName_ == other.resName_ &&
                     chainID_ == other.chainID_ && resSeq_ == other.resSeq_ &&
                     iCode_ == other.iCode_ && x_ == other.x_ && y_ == other.y_ &&
                     z_ == other.z_ && occupancy_ == other.occupancy_ &&
                     tempFactor_ == other.tempFactor_ && segID_ == other.segID_ &&
                     element_ == other.element_ && charge_ == other.charge_;
  return equal ? 1 : 0;
}

void PdbAtom::info() const {
  std::ostream& out = DiagnosticStream();
  out << "#####" << std::endl << "## Begin PdbAtom info" << std::endl << "#####" << std::endl;
  out << "serial_ == " << serial_ << std::endl << std::endl;
  // The quotes make padding visible, as in " CA ".
  out << "name_ == \"" << name_ << "\"" << std::endl << std::endl;
  out << "altLoc_ == " << altLoc_ << std::endl << std::endl;
  out << "resName_ == \"" << resName_ << "\"" << std::endl << std::endl;
  out << "chainID_ == " << chainID_ << std::endl << std::endl;
  out << "resSeq_ == " << resSeq_ << std::endl << std::endl;
  out << "iCode_ == " << iCode_ << std::endl << std::endl;
  out << "x_ == " << x_ << std::endl << std::endl;
  out << "y_ == " << y_ << std::endl << std::endl;
  out << "z_ == " << z_ << std::endl << std::endl;
  out << "occupancy_ == " << occupancy_ << std::endl << std::endl;
  out << "tempFactor_ == " << tempFactor_ << std::endl << std::endl;
  out << "segID_ == " << segID_ << std::endl << std::endl;
  out << "element_ == " << element_ << std::endl << std::endl;
  out << "charge_ == " << charge_ << std::endl;
  out << "#####" << std::endl << "## End PdbAtom info" << std::endl << "#####" << std::endl;
  out << std::endl;
}

int PdbAtom::translate(float dx, float dy, float dz) {
  x_ += dx;
  y_ += dy;
  z_ += dz;
  return 1;
}

int PdbAtom::parse(const std::string& line) {
  // All six columns must match, blanks included, so HETATM lines are refused. A line shorter than
  // six characters simply compares unequal.
  if (line.compare(0, 6, "ATOM  ") != 0) return 0;
  // Clearing comes after the record test, so a refused line leaves the atom alone, and before the
  // fields, so a short line keeps nothing of the earlier atom.
  clear();
  const std::size_t length = line.size();
  const char* text = line.data();
  // Each field is read only when the line reaches past its last column; the
  // first one it does not reach ends the reading.
  if (length <= 10) return 1;
  // Offsets count from 0: the serial fills offsets 6 to 10, hence the test for a length above 10.
  serial_ = FieldInteger(text + 6, 5);
  if (length <= 15) return 1;
  // Padding is kept, and PdbChain relies on it when it looks for the name " CA ".
  name_.assign(text + 12, 4);
  if (length <= 16) return 1;
  altLoc_ = text[16];
  if (length <= 19) return 1;
  resName_.assign(text + 17, 3);
  if (length <= 21) return 1;
  chainID_ = text[21];
  if (length <= 25) return 1;
  resSeq_ = FieldInteger(text + 22, 4);
  if (length <= 26) return 1;
  iCode_ = text[26];
  // Offsets 27 to 29 are passed over; FormatAtomLine writes blanks there.
  if (length <= 37) return 1;
  x_ = static_cast<float>(FieldReal(text + 30, 8));
  if (length <= 45) return 1;
  y_ = static_cast<float>(FieldReal(text + 38, 8));
  if (length <= 53) return 1;
  z_ = static_cast<float>(FieldReal(text + 46, 8));
  if (length <= 59) return 1;
  occupancy_ = static_cast<float>(FieldReal(text + 54, 6));
  if (length <= 65) return 1;
  tempFactor_ = static_cast<float>(FieldReal(text + 60, 6));
  if (length <= 75) return 1;
  // Blank columns are stored as four blanks, not as an empty string, so operator== tells such an
  // atom from one whose segID_ was never set.
  segID_.assign(text + 72, 4);
  if (length <= 77) return 1;
  element_.assign(text + 76, 2);
  if (length <= 79) return 1;
  charge_.assign(text + 78, 2);
  return 1;
}

int PdbAtom::write(std::ostream& out) const {
  using namespace binary_fields;
  // The order and widths must match read(). They add up to kRecordSize: 20 bytes up to iCode_, 20
  // for the five floats and 11 for the last three texts.
  WriteInt32(out, serial_);
  WriteText(out, name_, kNameWidth);
  WriteChar(out, altLoc_);
  WriteText(out, resName_, kResNameWidth);
  WriteChar(out, chainID_);
  WriteInt32(out, resSeq_);
  WriteChar(out, iCode_);
  WriteFloat(out, x_);
  WriteFloat(out, y_);
  WriteFloat(out, z_);
  WriteFloat(out, occupancy_);
  WriteFloat(out, tempFactor_);
  WriteText(out, segID_, kSegIDWidth);
  WriteText(out, element_, kElementWidth);
  WriteText(out, charge_, kChargeWidth);
  // One test at the end is enough, because a stream that has failed stays failed and ignores the
  // later writes.
  return out ? 1 : 0;
}

int PdbAtom::read(std::ifstream& in) {
  // Reading the last record exactly to its end does not set the end-of-file state, so the next
  // call passes this test and fails at its first field.
  if (!in.is_open() || !in.good()) return 0;
  using namespace binary_fields;
  // Read into a copy, so that a record cut short leaves this atom as it was.
  PdbAtom atom;
  // && runs from left to right, so the fields are taken in the order of write() and reading stops
  // at the first one cut short. Bytes already taken are not put back into the stream.
  const bool complete =
      ReadInt32(in, atom.serial_) && ReadText(in, kNameWidth, atom.name_) &&
      ReadChar(in, atom.altLoc_) && ReadText(in, kResNameWidth, atom.resName_) &&
      ReadChar(in, atom.chainID_) && ReadInt32(in, atom.resSeq_) && ReadChar(in, atom.iCode_) &&
      ReadFloat(in, atom.x_) && ReadFloat(in, atom.y_) && ReadFloat(in, atom.z_) &&
      ReadFloat(in, atom.occupancy_) && ReadFloat(in, atom.tempFactor_) &&
      ReadText(in, kSegIDWidth, atom.segID_) && ReadText(in, kElementWidth, atom.element_) &&
      ReadText(in, kChargeWidth, atom.charge_);
  if (!complete) return 0;
  *this = atom;
  return 1;
}

// Taking a pointer means that streaming &atom prints the line instead of an address.
std::ostream& operator<<(std::ostream& out, const PdbAtom* atom) {
  if (atom == nullptr) return out;
  out << AtomLine(*atom) << std::endl;
  return out;
}

// The comparison is strict, as std::sort requires; atoms with equal serials count as ties. Neither
// pointer may be null.
bool pdbAtomsBySerialAscending(const PdbAtom* a, const PdbAtom* b) {
  return a->serial() < b->serial();
}

bool pdbAtomsBySerialDescending(const PdbAtom* a, const PdbAtom* b) {
  return a->serial() > b->serial();
}

}  // namespace pelorvaine
