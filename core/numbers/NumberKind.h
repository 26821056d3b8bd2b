#pragma once

// The kind of a number the client computes, shows or lets the operator type; the account
// set decides per kind its decimals and thousands separators. Routines take the kind as an
// int, so that a kind outside 0..6 can reach them and is handled there.
enum NumberKind : int
{
    NumberQuantity = 0,
    NumberPrice = 1,
    NumberAmount = 2,
    NumberRatio = 3, // discount, tax rate
    NumberArea = 4,
    NumberNone = 5,
    NumberWeight = 6,
};
