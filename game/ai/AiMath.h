#pragma once
// The computer opponent's own exponential and logistic functions: built from basic IEEE
// operations only, so every peer and every build computes the same bits.

float AiExp(float x);
// 1 / (1 + e^-x)
float AiSigmoid(float x);
