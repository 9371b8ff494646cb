import { describe, expect, it } from "vitest";
import { centsToInputText, formatMoney, parseAmountCents, parseOpeningBalanceCents } from "../money";

describe("formatMoney", () => {
  it.each([
    [0, "$0.00"],
    [5, "$0.05"],
    [-500, "-$5.00"],
    [123456789, "$1,234,567.89"],
    [-123456789, "-$1,234,567.89"],
    [100000, "$1,000.00"],
    [99999, "$999.99"],
  ])("%s cents show as %s", (cents, shown) => {
    expect(formatMoney(cents)).toBe(shown);
  });
});

describe("parseAmountCents", () => {
  it.each([
    ["$1,234.5", 123450],
    ["1234.56", 123456],
    [" 12 ", 1200],
    ["$ 5", 500],
    ["0.01", 1],
    ["0.005", 1],
    ["0.004", 0],
    ["1.005", 100],
    ["2.675", 268],
    ["1.115", 112],
    ["10.5", 1050],
    ["1e2", 10000],
    ["1E-2", 1],
    ["0", null],
    ["0.00", null],
    ["-5", null],
    ["", null],
    ["   ", null],
    ["abc", null],
    ["12abc", null],
    ["1.2.3", null],
    ["Infinity", null],
    ["NaN", null],
  ])("%j gives %s", (text, cents) => {
    expect(parseAmountCents(text)).toBe(cents);
  });

  // A comma is only ever a thousands separator: a decimal comma, as typed in Spanish,
  // would otherwise be dropped and the amount read a hundred times too large.
  it.each([
    ["1,234.56", 123456],
    ["$12,500", 1250000],
    ["1,234,567.89", 123456789],
    ["999,999", 99999900],
    ["1,234.", 123400],
    ["120,50", null],
    ["2.500,00", null],
    ["310,10", null],
    ["1 234,00", null],
    [",500", null],
    ["1234,567", null],
    ["1,23", null],
    ["1,2345", null],
    ["1,234,56", null],
    ["1,,234", null],
    ["1,234.5,6", null],
    ["1,234,", null],
  ])("comma: %j gives %s", (text, cents) => {
    expect(parseAmountCents(text)).toBe(cents);
  });

  it.each([
    ["1000000000", 100000000000],
    ["$1,000,000,000.00", 100000000000],
    ["1000000000.004", 100000000000],
    ["1000000000.01", null],
    ["50000000000000000", null],
    ["1e300", null],
  ])("size: %j gives %s", (text, cents) => {
    expect(parseAmountCents(text)).toBe(cents);
  });
});

describe("parseOpeningBalanceCents", () => {
  it.each([
    ["", 0],
    ["   ", 0],
    ["0", 0],
    ["0.00", 0],
    ["$1,000.50", 100050],
    [" 25 ", 2500],
    ["25.5", 2550],
    ["1.005", null],
    ["12.345", null],
    ["-5", null],
    ["+5", null],
    ["1 000", null],
    ["5.", null],
    [".5", null],
    ["1e2", null],
    ["abc", null],
    ["12,500.25", 1250025],
    ["1,234,567", 123456700],
    ["120,50", null],
    ["1.234,56", null],
    ["1234,567", null],
    ["1000000000.00", 100000000000],
    ["1,000,000,000.01", null],
    ["5000000000000000000", null],
  ])("%j gives %s", (text, cents) => {
    expect(parseOpeningBalanceCents(text)).toBe(cents);
  });
});

describe("centsToInputText", () => {
  it.each([
    [5, "0.05"],
    [0, "0.00"],
    [123456, "1234.56"],
    [-250, "-2.50"],
    [100000000, "1000000.00"],
  ])("%s cents edit as %s", (cents, text) => {
    expect(centsToInputText(cents)).toBe(text);
  });
});
