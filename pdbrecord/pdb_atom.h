// PdbAtom: one ATOM record of a PDB file as its fifteen fields, with fixed
// column text lines and a 51-byte big-endian binary record.
#ifndef PELORVAINE_PDBRECORD_PDB_ATOM_H
#define PELORVAINE_PDBRECORD_PDB_ATOM_H

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

namespace pelorvaine {

class PdbAtom {
 public:
  // Size of the binary record.
  static constexpr std::size_t kRecordSize = 51;

  PdbAtom() = default;
  PdbAtom(const PdbAtom& other) = default;
  ~PdbAtom();
  PdbAtom& operator=(const PdbAtom& other);

  std::unique_ptr<PdbAtom> clone() const { return std::make_unique<PdbAtom>(*this); }

  int exists() const;
  int clear();
  int operator==(const PdbAtom& other) const;
  int operator!=(const PdbAtom& other) const { return 1 - (*this == other); }
  void info() const;

  std::int32_t serial() const { return serial_; }
  const std::string& name() const { return name_; }
  char altLoc() const { return altLoc_; }
  const std::string& resName() const { return resName_; }
  char chainID() const { return chainID_; }
  std::int32_t resSeq() const { return resSeq_; }
  char iCode() const { return iCode_; }
  float x() const { return x_; }
  float y() const { return y_; }
  float z() const { return z_; }
  float occupancy() const { return occupancy_; }
  float tempFactor() const { return tempFactor_; }
  const std::string& segID() const { return segID_; }
  const std::string& element() const { return element_; }
  const std::string& charge() const { return charge_; }

  int setSerial(std::int32_t serial) { serial_ = serial; return 1; }
  int setName(const std::string& name) { name_ = name; return 1; }
  int setAltLoc(char altLoc) { altLoc_ = altLoc; return 1; }
  int setResName(const std::string& resName) { resName_ = resName; return 1; }
  int setChainID(char chainID) { chainID_ = chainID; return 1; }
  int setResSeq(std::int32_t resSeq) { resSeq_ = resSeq; return 1; }
  int setICode(char iCode) { iCode_ = iCode; return 1; }
  int setX(float x) { x_ = x; return 1; }
  int setY(float y) { y_ = y; return 1; }
  int setZ(float z) { z_ = z; return 1; }
  int setOccupancy(float occupancy) { occupancy_ = occupancy; return 1; }
  int setTempFactor(float tempFactor) { tempFactor_ = tempFactor; return 1; }
  int setSegID(const std::string& segID) { segID_ = segID; return 1; }
  int setElement(const std::string& element) { element_ = element; return 1; }
  int setCharge(const std::string& charge) { charge_ = charge; return 1; }

  int translate(float dx, float dy, float dz);

  // 1 when the line is an ATOM record (the fields it does not reach stay
  // cleared); 0, the atom unchanged, for any other line.
  int parse(const std::string& line);

  // The binary record; 0 when the stream has failed (a failure that its
  // buffer has not met yet shows at the stream's flush).
  int write(std::ostream& out) const;
  // 0, the atom unchanged, when the stream is not usable or ends inside the
  // record.
  int read(std::ifstream& in);

 private:
  std::int32_t serial_ = 0;
  std::string name_;
  char altLoc_ = ' ';
  std::string resName_;
  char chainID_ = ' ';
  std::int32_t resSeq_ = 0;
  char iCode_ = ' ';
  float x_ = 0.0f;
  float y_ = 0.0f;
  float z_ = 0.0f;
  float occupancy_ = 0.0f;
  float tempFactor_ = 0.0f;
  std::string segID_;
  std::string element_;
  std::string charge_;
};

// The atom as one ATOM line, ended and flushed; a null atom writes nothing.
std::ostream& operator<<(std::ostream& out, const PdbAtom* atom);

// Orders of the atom sorts.
bool pdbAtomsBySerialAscending(const PdbAtom* a, const PdbAtom* b);
bool pdbAtomsBySerialDescending(const PdbAtom* a, const PdbAtom* b);

}  // namespace pelorvaine

#endif
