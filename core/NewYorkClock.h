// New York's trading hours as Beijing reads them. New York keeps daylight-saving time for most of
// the year, so the same 09:30 open is 21:30 in Beijing in summer and 22:30 in winter; the day of
// the session decides which.
#pragma once

#include <cstdint>

#include "core/MarketTable.h"

// How many minutes Beijing is ahead of New York on the session date `yyyymmdd`: 720 while New
// York keeps daylight-saving time (from 2007: the second Sunday of March to the first Sunday of
// November; before: the first Sunday of April to the last Sunday of October), 780 otherwise;
// 0 when `yyyymmdd` is no date.
int BeijingAheadOfNewYork(int32_t yyyymmdd);

// The Beijing minute of day (0..1439) of New York minute `minute` on that date, or -1 when the
// date is no date.
int NewYorkMinuteInBeijing(int minute, int32_t yyyymmdd);

// How many minutes Beijing is ahead of an exchange on that exchange's date `yyyymmdd` (Tokyo is
// an hour ahead of Beijing: -60; London and Frankfurt keep Europe's summer time, Chicago is an
// hour behind New York); 0 for Shanghai's.
int BeijingAheadOf(markets::Exchange exchange, int32_t yyyymmdd);

// The exchange's clock (yyyymmddhhmm) at Beijing's `beijing`: what a security of that exchange
// stamps its bars and trades by. Before the exchange's midnight it is still the day before there,
// whose offset counts.
int64_t ExchangeClockAt(markets::Exchange exchange, int64_t beijing);
