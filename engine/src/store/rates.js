// Built-in conversion tables for comparing store prices across storefronts.
// There is no live rate source, so every figure made with them is an
// estimate, and the dates below say how old the tables are.
//
// USD_RATES: units of the currency one US dollar bought, mid-market, on
// RATES_AS_OF. PPP_FACTORS: units of the storefront's currency that buy what
// one international dollar buys in the United States (the purchasing-power
// conversion factor for the whole economy), as of PPP_AS_OF.

export const RATES_AS_OF = '2025-01-02';
export const PPP_AS_OF = '2023';

export const USD_RATES = Object.freeze({
  USD: 1, EUR: 0.966, GBP: 0.799, CAD: 1.437, AUD: 1.608, NZD: 1.782, JPY: 157.2, KRW: 1472,
  CNY: 7.30, HKD: 7.77, TWD: 32.8, SGD: 1.365, INR: 85.7, IDR: 16_190, THB: 34.2, PHP: 57.9,
  MYR: 4.47, VND: 25_450, PKR: 278.6, BDT: 121.5, BRL: 6.18, MXN: 20.6, ARS: 1031, CLP: 994,
  COP: 4400, PEN: 3.76, SEK: 11.03, NOK: 11.38, DKK: 7.20, CHF: 0.907, PLN: 4.12, CZK: 24.3,
  HUF: 396.5, RON: 4.81, UAH: 42.1, RUB: 110, TRY: 35.4, ILS: 3.65, SAR: 3.757, AED: 3.673,
  EGP: 50.8, NGN: 1540, ZAR: 18.85,
});

export const PPP_FACTORS = Object.freeze({
  US: 1, GB: 0.67, CA: 1.19, AU: 1.42, NZ: 1.45, DE: 0.73, FR: 0.72, IT: 0.63, ES: 0.60,
  NL: 0.77, BE: 0.74, AT: 0.74, IE: 0.75, PT: 0.55, FI: 0.80, GR: 0.51, LU: 0.86, SK: 0.50,
  SI: 0.56, HR: 0.45, SE: 8.5, NO: 9.6, DK: 6.4, CH: 1.06, PL: 2.0, CZ: 12.8, HU: 165,
  RO: 2.0, UA: 9.5, RU: 27.5, TR: 9.3, JP: 95, KR: 820, CN: 3.55, HK: 5.7, TW: 13.5,
  SG: 0.83, IN: 20.6, ID: 4900, TH: 11.8, PH: 19.2, MY: 1.55, VN: 7500, PK: 60, BD: 33,
  BR: 2.45, MX: 10.0, AR: 190, CL: 440, CO: 1400, PE: 1.8, IL: 3.6, SA: 1.7, AE: 2.4,
  EG: 4.6, NG: 230, ZA: 7.1,
});

function round2(x) {
  return Math.round(x * 100) / 100;
}

// The price in US dollars at the table's rate; undefined for a currency the
// table doesn't hold.
export function toUsd(amount, currency) {
  const rate = USD_RATES[String(currency).toUpperCase()];
  if (!Number.isFinite(amount) || !Number.isFinite(rate) || rate <= 0) return undefined;
  return round2(amount / rate);
}

// The money each storefront's country uses; some storefronts sell in another
// currency (US dollars in Argentina), which is first converted into this one.
export const COUNTRY_CURRENCY = Object.freeze({
  US: 'USD', GB: 'GBP', CA: 'CAD', AU: 'AUD', NZ: 'NZD', DE: 'EUR', FR: 'EUR', IT: 'EUR', ES: 'EUR',
  NL: 'EUR', BE: 'EUR', AT: 'EUR', IE: 'EUR', PT: 'EUR', FI: 'EUR', GR: 'EUR', LU: 'EUR', SK: 'EUR',
  SI: 'EUR', HR: 'EUR', SE: 'SEK', NO: 'NOK', DK: 'DKK', CH: 'CHF', PL: 'PLN', CZ: 'CZK', HU: 'HUF',
  RO: 'RON', UA: 'UAH', RU: 'RUB', TR: 'TRY', JP: 'JPY', KR: 'KRW', CN: 'CNY', HK: 'HKD', TW: 'TWD',
  SG: 'SGD', IN: 'INR', ID: 'IDR', TH: 'THB', PH: 'PHP', MY: 'MYR', VN: 'VND', PK: 'PKR', BD: 'BDT',
  BR: 'BRL', MX: 'MXN', AR: 'ARS', CL: 'CLP', CO: 'COP', PE: 'PEN', IL: 'ILS', SA: 'SAR', AE: 'AED',
  EG: 'EGP', NG: 'NGN', ZA: 'ZAR',
});

// What the price is worth in international dollars, given what money buys in
// the storefront's country.
export function pppInternationalUsd(amount, currency, country) {
  const cc = String(country).toUpperCase();
  const factor = PPP_FACTORS[cc];
  const own = COUNTRY_CURRENCY[cc];
  if (!Number.isFinite(amount) || !Number.isFinite(factor) || factor <= 0 || !own) return undefined;
  const given = String(currency).toUpperCase();
  let local = amount;
  if (given !== own) {
    const usd = toUsd(amount, given);
    if (usd === undefined || !Number.isFinite(USD_RATES[own])) return undefined;
    local = usd * USD_RATES[own];
  }
  return round2(local / factor);
}
