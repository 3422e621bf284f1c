// AlignmentResult and FullAlignmentResult: clearing, assignment and the
// self-check blocks.
#include "dynamic/alignment_result.h"

#include <ostream>

#include "support/diagnostics.h"

namespace pelorvaine {

// Keeps one alignment's record as plain values and resets, copies and prints them. clear() puts
// each field back to its default and returns 1. Both assignments clear the target and then copy
// the fields, the derived one leaving the copying to its base. The destructors name
// AlignmentResult::clear() outright, because a virtual call made from a destructor does not reach
// a more derived class. info() wraps the block that resultInfo() prints.
AlignmentResult::~AlignmentResult() {
  if (!AlignmentResult::clear()) {
    DiagnosticStream() << "Error: AlignmentResult object not deleted" << std::endl;
  }
}

AlignmentResult& AlignmentResult::operator=(const AlignmentResult& other) {
  // Must come before clear(): if source and target were one object, clearing would wipe the values
  // about to be copied.
  if (this == &other) return *this;
  clear();
  rawScore_ = other.rawScore_;
  zScore_ = other.zScore_;
  eValue_ = other.eValue_;
  templateLength_ = other.templateLength_;
  queryLength_ = other.queryLength_;
  databank_ = other.databank_;
  binaryLocation_ = other.binaryLocation_;
  templateName_ = other.templateName_;
  queryName_ = other.queryName_;
  return *this;
}

int AlignmentResult::clear() {
  rawScore_ = 0.0f;
  zScore_ = 0.0f;
  eValue_ = 0.0f;
  templateLength_ = 0;
  queryLength_ = 0;
  databank_ = 0;
  binaryLocation_ = std::streampos();
  templateName_.clear();
  queryName_.clear();
  return 1;
}

void AlignmentResult::resultInfo() const {
  std::ostream& out = DiagnosticStream();
  out << "#####" << std::endl << "## Begin AlignmentResult info" << std::endl
      << "#####" << std::endl;
  out << "rawScore_ == " << rawScore_ << std::endl;
  out << "zScore_ == " << zScore_ << std::endl;
  out << "eValue_ == " << eValue_ << std::endl;
  out << "templateLength_ == " << templateLength_ << std::endl;
  out << "queryLength_ == " << queryLength_ << std::endl;
  out << "databank_ == " << databank_ << std::endl;
  // Goes through streamoff so that the position is printed as a plain integer offset.
  out << "binaryLocation_ == " << static_cast<long long>(std::streamoff(binaryLocation_))
      << std::endl;
  out << "templateName_ == " << templateName_ << std::endl;
  out << "queryName_ == " << queryName_ << std::endl;
  out << std::endl << "#####" << std::endl << "## End AlignmentResult info" << std::endl
      << "#####" << std::endl << std::endl;
}

FullAlignmentResult::~FullAlignmentResult() {
  if (!AlignmentResult::clear()) {
    DiagnosticStream() << "Error: FullAlignmentResult object not deleted" << std::endl;
  }
}

int FullAlignmentResult::clear() { return AlignmentResult::clear(); }

FullAlignmentResult& FullAlignmentResult::operator=(const FullAlignmentResult& other) {
  if (this == &other) return *this;
  clear();
  // Assigning through a base reference selects AlignmentResult's operator=, where "*this = other"
  // would call this function again without end. The derived overload takes another parameter type
  // and so does not override the base one.
  AlignmentResult& self = *this;
  self = static_cast<const AlignmentResult&>(other);
  return *this;
}

FullAlignmentResult* FullAlignmentResult::clone() const { return new FullAlignmentResult(*this); }

void FullAlignmentResult::info() const {
  std::ostream& out = DiagnosticStream();
  out << "#####" << std::endl << "## Begin FullAlignmentResult info" << std::endl
      << "#####" << std::endl;
  resultInfo();
  out << "#####" << std::endl << "## End FullAlignmentResult info" << std::endl << "#####"
      << std::endl << std::endl;
}

}  // namespace pelorvaine
