// AlignmentResult and FullAlignmentResult: the record of one alignment kept
// in an aligner's result list (scores, sequence lengths and names, and where
// the template was found).
#ifndef PELORVAINE_DYNAMIC_ALIGNMENT_RESULT_H
#define PELORVAINE_DYNAMIC_ALIGNMENT_RESULT_H

#include <ios>
#include <string>

namespace pelorvaine {

class AlignmentResult {
 public:
  AlignmentResult() = default;
  AlignmentResult(const AlignmentResult& other) = default;
  virtual ~AlignmentResult();

  // Clears the target first (through the virtual clear()); self-assignment
  // does nothing.
  virtual AlignmentResult& operator=(const AlignmentResult& other);
  virtual void info() const = 0;
  virtual int clear();

  int exists() const { return 1; }

  float rawScore() const { return rawScore_; }
  // Holds the raw score until the list's z-scores are calculated.
  float zScore() const { return zScore_; }
  float eValue() const { return eValue_; }
  unsigned long templateLength() const { return templateLength_; }
  unsigned long queryLength() const { return queryLength_; }
  unsigned long databank() const { return databank_; }
  std::streampos binaryLocation() const { return binaryLocation_; }
  std::string templateName() const { return templateName_; }
  std::string queryName() const { return queryName_; }

  int setRawScore(float value) {
    rawScore_ = value;
    return 1;
  }
  int setZScore(float value) {
    zScore_ = value;
    return 1;
  }
  int setEValue(float value) {
    eValue_ = value;
    return 1;
  }
  int setTemplateLength(unsigned long value) {
    templateLength_ = value;
    return 1;
  }
  int setQueryLength(unsigned long value) {
    queryLength_ = value;
    return 1;
  }
  int setDatabank(unsigned long value) {
    databank_ = value;
    return 1;
  }
  int setBinaryLocation(std::streampos value) {
    binaryLocation_ = value;
    return 1;
  }
  int setTemplateName(const std::string& value) {
    templateName_ = value;
    return 1;
  }
  int setQueryName(const std::string& value) {
    queryName_ = value;
    return 1;
  }

 protected:
  // The self-check block of this class, printed inside the subclass's own.
  void resultInfo() const;

 private:
  float rawScore_ = 0.0f;
  float zScore_ = 0.0f;
  float eValue_ = 0.0f;
  unsigned long templateLength_ = 0;
  unsigned long queryLength_ = 0;
  unsigned long databank_ = 0;
  std::streampos binaryLocation_ = std::streampos();
  std::string templateName_;
  std::string queryName_;
};

class FullAlignmentResult : public AlignmentResult {
 public:
  FullAlignmentResult() = default;
  FullAlignmentResult(const FullAlignmentResult& other) = default;
  ~FullAlignmentResult() override;

  using AlignmentResult::operator=;
  void info() const override;
  int clear() override;
  virtual FullAlignmentResult& operator=(const FullAlignmentResult& other);
  // A new copy, owned by the caller.
  virtual FullAlignmentResult* clone() const;
};

}  // namespace pelorvaine

#endif
