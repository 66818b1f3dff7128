#pragma once

#include <cstdint>

// A small integer-only positioning engine: a planar position at a known height from
// distances to reference points, by weighted Gauss-Newton with step halving, wrapped in a
// loop that drops the worst measurement while the fit is poor.
//
// Units: positions 4 mm (mm >> 2), measured distances and residuals 2 mm (mm >> 1), the
// height given to the trimming loop and the result 16 mm (mm >> 4); derivatives, weights and
// matrix entries Q10 (1024 is 1.0). Everything is integer; the solver allocates nothing.

// The error figure of a solution before any step was accepted.
extern uint16_t ERR_THRESHOLD;

// One measurement. Two positions, so that the solver could serve differences of distances;
// with distances both are the reference point.
struct PeRecord
{
    int32_t x1;
    int32_t y1;
    int32_t z1;
    int32_t x2;
    int32_t y2;
    int32_t z2;
    int32_t measured; // 2 mm
    int32_t work;     // solver scratch: the target value
    int32_t quality;  // 0..100, the record's weight
    int32_t offset;   // 2 mm, added to the distance between the two positions
    uint8_t use;      // 1 while the record takes part
};

struct PeResult
{
    int32_t x; // 16 mm
    int32_t y;
    int32_t z;
    int32_t error;
    uint8_t valid;
};

// Rows by columns int32 entries, row by row, in storage the caller owns.
struct PeMatrix
{
    uint8_t rows;
    uint8_t cols;
    int32_t *data;
};

// The largest number of records the 8-bit count carries.
constexpr int kPeMaxRecords = 255;

// calc_position_tdoa's flags beside its error code.
constexpr int kPeNegativeOffset = 0x10;

int pe_matrix_zero(PeMatrix *m);
// t = aᵀ; 1 when t's dimensions do not fit.
int pe_matrix_trans(const PeMatrix *a, PeMatrix *t);
// c = a·b with every product shifted right before summing; 1 when the dimensions do not fit.
int pe_matrix_mult_with_shift(int shift, const PeMatrix *a, const PeMatrix *b, PeMatrix *c);
// b = k·a entry by entry over b's dimensions (a and b may be the same).
int pe_matrix_scalar_mult(int32_t k, const PeMatrix *a, PeMatrix *b);
// Gauss-Jordan inversion without pivoting, one = 1 << shift; the determinant in the same
// fixed point. 2 for a zero pivot or a matrix that is not square (the determinant then 0).
int pe_matrix_NNinvLU(int shift, const PeMatrix *a, PeMatrix *inverse, int64_t *determinant);
// Integer square roots, rounded down.
uint32_t isqrt32(uint32_t v);
uint32_t isqrt64(uint64_t v);

// The trimming loop around calc_position_tdoa; always 0. Mode 2 (distances) and dimension 2
// (planar, at the height h in 16 mm) are what this system uses.
int trim_solver(int mode, int dimension, int h, PeResult *previous, uint8_t count, PeRecord *records,
                PeResult *result);

// One weighted least-squares solution over the records in use (dropped ones are moved out of
// the array); returns the error code with kPeNegativeOffset added when the offset came out
// negative. maxResidual: the largest |model − target| (2 mm) at the final point, worstIndex the
// first record reaching it (-1 when every residual is 0); an int, since 255 records do not fit
// a signed byte.
int calc_position_tdoa(int mode, int dimension, int h, PeResult *previous, uint8_t count, PeRecord *records,
                       PeResult *result, int32_t *maxResidual, int *worstIndex, bool allowOffset);
