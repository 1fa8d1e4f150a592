/*
 * Hands construction to the base dancer; the added fields keep their in-class defaults.
 */
#include "avatar/KXDancer.h"

CKXDancer::CKXDancer(uint8_t genderByte, CAvatarModel* model, CAvatarModel* companion)
    : CDancer(genderByte, model, companion) {}

CKXDancer::~CKXDancer() = default;
