// UTC calendar days written "YYYY-MM-DD", the unit of every analytics period.
import { ToolError } from '../errors.js';

const DAY_MS = 86_400_000;
const DAY_TEXT = /^\d{4}-\d{2}-\d{2}$/;

export function dayOf(ms) {
  return new Date(ms).toISOString().slice(0, 10);
}

export function shiftDay(day, days) {
  return dayOf(Date.parse(`${day}T00:00:00Z`) + days * DAY_MS);
}

// Inclusive count of days from `start` to `end`.
export function dayCount(start, end) {
  return Math.round((Date.parse(`${end}T00:00:00Z`) - Date.parse(`${start}T00:00:00Z`)) / DAY_MS) + 1;
}

export function daysFrom(start, end) {
  const days = [];
  for (let day = start; day <= end; day = shiftDay(day, 1)) days.push(day);
  return days;
}

export function isDay(text) {
  if (typeof text !== 'string' || !DAY_TEXT.test(text)) return false;
  const ms = Date.parse(`${text}T00:00:00Z`);
  return !Number.isNaN(ms) && dayOf(ms) === text;
}

// The period of a call: both ends real dates, the start not after the end, and
// no longer than `maxDays`.
export function parsePeriod(args, { maxDays = 366 } = {}) {
  const start = typeof args.start === 'string' ? args.start.trim() : '';
  const end = typeof args.end === 'string' ? args.end.trim() : '';
  for (const [name, value] of [['start', start], ['end', end]]) {
    if (!isDay(value)) throw ToolError.validation(`"${name}" must be a date written YYYY-MM-DD, such as 2025-03-14.`);
  }
  if (start > end) {
    throw ToolError.validation(`The start date ${start} is after the end date ${end}.`, 'Choose a start date on or before the end date.');
  }
  if (dayCount(start, end) > maxDays) {
    throw ToolError.validation(`The period from ${start} to ${end} is longer than ${maxDays} days.`, 'Choose a shorter period.');
  }
  return { start, end };
}

export const round2 = (value) => Math.round(value * 100) / 100;

// A count turned into a JSON number, or null when it is not a finite number.
export function figure(value) {
  return Number.isFinite(value) ? value : null;
}
