// Matrix<T>: two-dimensional array of xLength_ rows of yLength_ elements
// behind an array of row pointers, with self-checks on the diagnostic stream.
#ifndef PELORVAINE_SUPPORT_MATRIX_H
#define PELORVAINE_SUPPORT_MATRIX_H

#include <algorithm>
#include <ostream>

#include "support/diagnostics.h"

namespace pelorvaine {

template <typename T>
class Matrix {
 public:
  Matrix() = default;

  Matrix(unsigned long x, unsigned long y) : xLength_(x), yLength_(y) {
    allocate();
    initAllVals(T{});
  }

  // The rows are owned: no copy construction (a shallow copy would free
  // them twice); assignment makes a deep copy, and a move hands them over so
  // that matrices can live in a Seq.
  Matrix(const Matrix&) = delete;
  Matrix(Matrix&& other) noexcept
      : pMat_(other.pMat_), xLength_(other.xLength_), yLength_(other.yLength_) {
    other.pMat_ = nullptr;
    other.xLength_ = 0;
    other.yLength_ = 0;
  }

  ~Matrix() {
    if (!clear()) DiagnosticStream() << "Error: Matrix object not deleted" << std::endl;
  }

  Matrix& operator=(const Matrix& other) {
    if (this == &other) return *this;
    clear();
    xLength_ = other.xLength_;
    yLength_ = other.yLength_;
    allocate();
    if (yLength_ != 0) {
      for (unsigned long x = 0; x < xLength_; ++x) {
        std::copy(other.pMat_[x], other.pMat_[x] + yLength_, pMat_[x]);
      }
    }
    return *this;
  }

  // The one broken state: no row array although there are rows.
  int check() const {
    if (pMat_ != nullptr || xLength_ == 0) return 1;
    DiagnosticStream() << "Error: pMat_ is 0, invalid length for x axis == " << xLength_
                       << std::endl;
    return 0;
  }

  int clear() {
    if (!check()) {
      DiagnosticStream() << "Error: Matrix not cleared" << std::endl;
      return 0;
    }
    if (pMat_ != nullptr && yLength_ != 0) {
      for (unsigned long x = 0; x < xLength_; ++x) delete[] pMat_[x];
    }
    delete[] pMat_;
    pMat_ = nullptr;
    xLength_ = 0;
    yLength_ = 0;
    return 1;
  }

  // The same lengths keep every element; any other resize zeroes them all.
  int setSizes(unsigned long x, unsigned long y) {
    if (x == xLength_ && y == yLength_) return 1;
    if (!clear()) {
      DiagnosticStream() << "Error: Matrix not resized" << std::endl;
      return 0;
    }
    xLength_ = x;
    yLength_ = y;
    allocate();
    initAllVals(T{});
    return 1;
  }

  void initAllVals(const T& value) {
    if (pMat_ == nullptr || yLength_ == 0) return;
    for (unsigned long x = 0; x < xLength_; ++x) std::fill(pMat_[x], pMat_[x] + yLength_, value);
  }

  int exists() const { return pMat_ != nullptr && xLength_ != 0 && yLength_ != 0 ? 1 : 0; }

  // Unchecked.
  T& operator()(unsigned long x, unsigned long y) { return pMat_[x][y]; }
  const T& operator()(unsigned long x, unsigned long y) const { return pMat_[x][y]; }

  unsigned long xSize() const { return xLength_; }
  unsigned long ySize() const { return yLength_; }

  void info() const {
    std::ostream& out = DiagnosticStream();
    out << "#####" << std::endl << "## Begin Matrix info" << std::endl << "#####" << std::endl;
    if (check()) {
      out << "All is fine" << std::endl;
    } else {
      out << "There is a problem" << std::endl;
    }
    out << "pMat_ == " << static_cast<const void*>(pMat_) << std::endl;
    out << "xLength_ == " << xLength_ << std::endl;
    out << "yLength_ == " << yLength_ << std::endl;
    out << "#####" << std::endl << "## End Matrix info" << std::endl << "#####" << std::endl;
    out << std::endl;
  }

 private:
  // Row pointers when there are rows; the rows themselves only when they
  // have elements.
  void allocate() {
    if (xLength_ == 0) return;
    pMat_ = new T*[xLength_]();
    if (yLength_ == 0) return;
    for (unsigned long x = 0; x < xLength_; ++x) pMat_[x] = new T[yLength_];
  }

  T** pMat_ = nullptr;
  unsigned long xLength_ = 0;
  unsigned long yLength_ = 0;
};

}  // namespace pelorvaine

#endif
