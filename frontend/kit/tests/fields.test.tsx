import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { DateInput, ErrorLine, Field, MoneyInput, SelectField, SuccessLine } from "../fields";

afterEach(cleanup);

describe("form parts", () => {
  it("ties a field at fault to the error line that explains it", () => {
    const { rerender } = render(
      <>
        <Field label="Church name *" name="churchName" required value="" onChange={() => {}} errorId="err" />
        <ErrorLine id="err" text="Church name and address are required." />
      </>,
    );
    const input = screen.getByLabelText("Church name *");
    expect(input.getAttribute("aria-invalid")).toBe("true");
    expect(input.getAttribute("aria-describedby")).toBe("err");
    expect(input.getAttribute("aria-required")).toBe("true");
    // The form's own checks decide: the web view's required-field check is not switched on.
    expect(input.hasAttribute("required")).toBe(false);
    const line = screen.getByRole("alert");
    expect(line.id).toBe("err");
    expect(line.className).toBe("error-message");

    rerender(
      <>
        <Field label="Church name *" name="churchName" required value="" onChange={() => {}} />
        <ErrorLine id="err" text="" />
      </>,
    );
    expect(input.hasAttribute("aria-invalid")).toBe(false);
    expect(input.hasAttribute("aria-describedby")).toBe(false);
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("hands the typed text to onChange as it is", () => {
    const onChange = vi.fn();
    render(<MoneyInput label="Amount" value="" onChange={onChange} />);
    const input = screen.getByLabelText("Amount");
    expect(input.getAttribute("inputmode")).toBe("decimal");
    fireEvent.change(input, { target: { value: " $1,234.5 " } });
    expect(onChange).toHaveBeenCalledWith(" $1,234.5 ");
  });

  it.each([
    ["Auto", "Spanish", "DD/MM/YYYY"],
    ["Auto", "English", "MM/DD/YYYY"],
    ["YYYY-MM-DD", "Spanish", "YYYY-MM-DD"],
  ] as const)("a date field in %s and %s shows the format %s as its placeholder", (format, language, hint) => {
    render(<DateInput label="Date" value="" onChange={() => {}} dateFormat={format} language={language} />);
    expect(screen.getByLabelText("Date").getAttribute("placeholder")).toBe(hint);
  });

  it("offers a select's options in order and reports the chosen value", () => {
    const onChange = vi.fn();
    render(
      <SelectField
        label="Language"
        value="Spanish"
        onChange={onChange}
        options={[
          { value: "Spanish", label: "Español" },
          { value: "English", label: "English" },
        ]}
      />,
    );
    const select = screen.getByLabelText("Language") as HTMLSelectElement;
    expect([...select.options].map((o) => [o.value, o.text])).toEqual([
      ["Spanish", "Español"],
      ["English", "English"],
    ]);
    fireEvent.change(select, { target: { value: "English" } });
    expect(onChange).toHaveBeenCalledWith("English");
  });

  it("announces a success line politely", () => {
    render(<SuccessLine text="Saved." />);
    expect(screen.getByRole("status").className).toBe("success-message");
  });
});
