// How a donor letter is cut into page-sized gift tables when printed. The
// heights here are the ones print.css gives the letters (CSS pixels at 96
// per inch); change them together. A letter's first page holds its
// letterhead, recipient and thanks line above the gifts; the estimate of
// their height errs high, so a first page may end a row or two early rather
// than push its gifts whole to the next page.
import type { AnnualDonorStatement, AnnualStatementDonation, ChurchProfile } from "../../ground/types";
import { pageSlices, printedPageHeight, wrappedLines, type PrintedTableGeometry } from "../../print/pageSlices";

/** One printed line of the letters' text and tables (9 pt type). */
const line = 15;
/** Characters of a printed line across the page, of the church's name (16 pt) and of the fund and reference columns. */
const charsAcross = { body: 130, churchName: 60, fund: 54, reference: 28 };

/** Height of what precedes the gifts on a letter's first page, rounded up. */
export function letterOpeningHeight(statement: AnnualDonorStatement, profile: ChurchProfile | null): number {
  const churchName = profile ? profile.churchName : "Pennaroy";
  const contact = profile !== null && (profile.phone !== "" || profile.email !== "");
  const addressLines = profile ? 2 : 0;
  const letterhead =
    line + // eyebrow
    wrappedLines(churchName, charsAcross.churchName) * 26 + 6 + // the church's name and its margins
    (addressLines + (contact ? 1 : 0)) * line +
    8 + 1 + 10; // padding, rule and space under the letterhead
  const withLogo = profile !== null && profile.logoPath.trim() !== "" ? Math.max(letterhead, 72 + 19) : letterhead;
  const recipientLines = 1 + (statement.donorEmail !== "" ? 1 : 0) + (statement.donorPhone !== "" ? 1 : 0);
  const recipient = recipientLines * line + 10;
  const thanks = 2 * line + 10; // one line in English, two kept for a long Spanish total
  const safety = 30;
  return withLogo + recipient + thanks + safety;
}

/**
 * What a row adds to its lines: 4 px of padding and its rule, and the web
 * view draws a one-line row 16 pt (21.33 px) tall. Counted at 7, a page of
 * 28 gifts left too little room for the total, so the last gift moved to a
 * page of its own with the total.
 */
const rowExtra = 6.34;

const giftLines = (gift: AnnualStatementDonation) =>
  Math.max(wrappedLines(gift.fund, charsAcross.fund), wrappedLines(gift.reference, charsAcross.reference));

/** The letter's gifts as page-sized slices, each printed as a table with its header. */
export function letterGiftSlices(
  statement: AnnualDonorStatement,
  profile: ChurchProfile | null,
): AnnualStatementDonation[][] {
  const geometry: PrintedTableGeometry = {
    firstPage: printedPageHeight - letterOpeningHeight(statement, profile),
    page: printedPageHeight - 10,
    header: line + rowExtra,
    line,
    rowExtra,
    // The total row, the footer's margin and its two lines (each one printed
    // line across the page in both languages, 4 px apart; drawn 20.3 px).
    footer: line + rowExtra + 10 + 2 * 21,
  };
  return pageSlices(statement.donations, giftLines, geometry);
}
