// Fragment variation statistics: the window test on the log-linear score of
// the differences between two fragments' six end-to-end measures.
#ifndef PELORVAINE_PDB_FRAG_VAR_H
#define PELORVAINE_PDB_FRAG_VAR_H

namespace pelorvaine {

// A fragment record holds six measures: the dot products N-Ca.Ca-Ca and
// Ca-Ca.Ca-C, the pseudo-dihedrals N-Ca-Ca-C, C-N-Ca-Ca and Ca-Ca-C-N
// (radians) and the end-to-end Ca-Ca distance.
//
// 1 when the score of the differences between measures a and b, with the
// separation term, lies in [0.03, 11.4701] (both ends included), else 0; a
// score that is not a number gives 0. Both records must be present.
int FragmentScoreInRange(const double* a, const double* b, unsigned long separation);

}  // namespace pelorvaine

#endif
